// wireguard.exe on Linux: the WireGuard tool's tunnel-service calls, done in the network
// namespace it runs in (wireguard/wireguard_tunnel.h):
//
//   wireguard.exe /installtunnelservice <folder>/<name>.conf
//   wireguard.exe /uninstalltunnelservice <name>
//
// Exit 0 when done, 1 with the reason on stderr otherwise.

#include <cstdio>
#include <string>

#include "platform/win/tools/linux/namespace_guard.h"
#include "platform/win/tools/linux/tool_paths.h"
#include "platform/win/tools/linux/wireguard/wireguard_tunnel.h"

int main(int argc, char** argv) {
  namespace tools = korvel::platform::win::tools;
  constexpr const char* kProgram = "wireguard.exe";
  if (!tools::mayChangeNetwork()) return tools::refuse(kProgram);
  const std::string call = argc == 3 ? argv[1] : "";
  const auto paths = tools::ToolPaths::fromEnvironment();
  std::string failure;
  if (call == "/installtunnelservice") {
    failure = tools::installTunnel(paths, argv[2]);
  } else if (call == "/uninstalltunnelservice") {
    failure = tools::uninstallTunnel(paths, argv[2]);
  } else {
    failure = "unrecognised command line";
  }
  if (failure.empty()) return 0;
  std::fprintf(stderr, "%s: %s\n", kProgram, failure.c_str());
  return 1;
}
