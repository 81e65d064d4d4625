#pragma once

// The wireguard-go daemons of one tunnel in this network namespace: those whose command line
// names the tunnel and whose network namespace is ours. A daemon ends by itself once its
// interface is deleted; the uninstall waits for that, as the Windows tool returns once the
// tunnel service stopped.
//
//   awaitDaemonsEnded("KorvelVPN");   // none left (ended with SIGTERM after a few seconds)

#include <string>
#include <sys/types.h>
#include <vector>

namespace korvel::platform::win::tools {

std::vector<pid_t> tunnelDaemons(const std::string& name);

// Waits up to a few seconds for them to end, then ends those left with SIGTERM.
void awaitDaemonsEnded(const std::string& name);

}  // namespace korvel::platform::win::tools
