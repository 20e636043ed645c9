/*
 * Gives the program's own thread pool, built once on first call.
 */
#include "core/background_work.h"

namespace zorvu {

QThreadPool& backgroundPool()
{
    static QThreadPool pool;
    return pool;
}

} // namespace zorvu
