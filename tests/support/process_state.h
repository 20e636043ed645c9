#pragma once

#include <QtGlobal>

namespace zorvu::test {

// Whether the process still runs. A process that has ended but is not yet reaped (a zombie,
// state "Z" in /proc/<pid>/stat) has ended: kill(pid, 0) would still find it. Ending takes
// a moment after a signal, so callers wait for the answer with QTRY_VERIFY.
bool processAlive(qint64 pid);

} // namespace zorvu::test
