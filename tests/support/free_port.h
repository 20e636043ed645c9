#pragma once

namespace zorvu::test {

// A TCP port that was free a moment ago, below the ephemeral range (never a default tool port).
int freePort();
// First of count consecutive free ports (a login proxy listens on its base port and the ports
// after it); 0 when none was found.
int freePortRange(int count);

} // namespace zorvu::test
