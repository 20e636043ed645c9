#include "platform/termination.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

namespace zorvu {

// Windows ends a windowed program through its session messages, which Qt handles.
void onTerminationRequest(QObject*, std::function<void()>)
{
}

} // namespace zorvu

#endif
