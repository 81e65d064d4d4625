// openvpn.exe on Linux: Debian's openvpn with the Windows command line's adapter options
// turned into the Linux device's and "--script-security 1" right after the profile, so no
// script of the profile runs (openvpn/openvpn_arguments.h), run as its child so that the
// runner's end of this program still ends openvpn cleanly and the server's pushed DNS is set
// on the device while the tunnel is up (openvpn/openvpn_child.h).
//
//   openvpn.exe --config <p> --script-security 1 --windows-driver wintun --dev-node <name>
//               --log <p> --verb 3
//
// Exits with openvpn's code.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/tools/linux/namespace_guard.h"
#include "platform/win/tools/linux/openvpn/openvpn_arguments.h"
#include "platform/win/tools/linux/openvpn/openvpn_child.h"
#include "platform/win/tools/linux/tool_paths.h"

int main(int argc, char** argv) {
  namespace tools = korvel::platform::win::tools;
  constexpr const char* kProgram = "openvpn.exe";
  if (!tools::mayChangeNetwork()) return tools::refuse(kProgram);
  const auto arguments = tools::linuxOpenVpnArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!arguments) {
    std::fprintf(stderr, "%s: unrecognised command line\n", kProgram);
    return 1;
  }
  std::string device;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--dev-node") device = argv[i + 1];
  }
  return tools::runOpenVpn(tools::ToolPaths::fromEnvironment().openvpn, *arguments, device);
}
