#pragma once

#include <QString>

namespace zorvu {

// A line on standard output, apart from the log (the program's console trace).
void printConsoleLine(const QString& line);

} // namespace zorvu
