/*
 * Gives one process-wide AppState, made on first use, and builds the long title from a version.
 */
#include "app/app_state.h"

namespace zorvu::app {

AppState& state()
{
    static AppState s;
    return s;
}

QString makeLongTitle(const QString& version)
{
    return QStringLiteral("Zorvu - V") + version + QStringLiteral(" - 公益测试版");
}

} // namespace zorvu::app
