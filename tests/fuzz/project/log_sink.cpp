// The log of the fuzzed code goes nowhere: millions of inputs would fill any file, and the
// real log needs the whole settings layer.

#include "core/log/log.h"

namespace zorvu {

void dd(const QString&) {}
void ddErr(const QString&, const QString&, const QStringList&) {}
void printConsoleLine(const QString&) {}

} // namespace zorvu
