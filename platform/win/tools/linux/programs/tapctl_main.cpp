// tapctl.exe on Linux: the adapter OpenVPN opens, as a persistent TUN device of the network
// namespace it runs in (tap/tun_device.h):
//
//   tapctl.exe create --hwid wintun --name <name>
//   tapctl.exe delete <name>
//
// Exit 0 when done, 1 with the reason on stderr otherwise.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/tools/linux/namespace_guard.h"
#include "platform/win/tools/linux/tap/tun_device.h"
#include "platform/win/tools/linux/tool_paths.h"

int main(int argc, char** argv) {
  namespace tools = korvel::platform::win::tools;
  constexpr const char* kProgram = "tapctl.exe";
  if (!tools::mayChangeNetwork()) return tools::refuse(kProgram);
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string failure;
  if (args.size() == 5 && args[0] == "create" && args[1] == "--hwid" && args[2] == "wintun" && args[3] == "--name") {
    failure = tools::createTunDevice(args[4]);
  } else if (args.size() == 2 && args[0] == "delete") {
    failure = tools::deleteTunDevice(tools::ToolPaths::fromEnvironment(), args[1]);
  } else {
    failure = "unrecognised command line";
  }
  if (failure.empty()) return 0;
  std::fprintf(stderr, "%s: %s\n", kProgram, failure.c_str());
  return 1;
}
