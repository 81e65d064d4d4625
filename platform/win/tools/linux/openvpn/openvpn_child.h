#pragma once

// Debian's openvpn as the child of the openvpn.exe stand-in. The runner ends a tool by
// SIGKILL to the tool's process group (its job); openvpn must still take its routes and
// addresses down. So it runs in a process group of its own, asks for SIGTERM when the
// stand-in goes (PR_SET_PDEATHSIG), and a SIGTERM or SIGINT the stand-in gets is passed on.
//
//   return runOpenVpn(paths.openvpn, *arguments);   // openvpn's exit code

#include <string>
#include <vector>

namespace korvel::platform::win::tools {

// openvpn's exit code; 128 plus the signal's number when a signal ended it; 1 when it could
// not be started (with the reason on stderr).
int runOpenVpn(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace korvel::platform::win::tools
