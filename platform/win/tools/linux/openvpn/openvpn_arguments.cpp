#include "platform/win/tools/linux/openvpn/openvpn_arguments.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "lib/netif/program_socket_mark.h"

namespace korvel::platform::win::tools {

namespace {

// Options with which openvpn runs a program or loads code named on its command line. The
// bridge gives none of them; a command line that holds one is not the bridge's.
constexpr std::array<std::string_view, 17> kCodeRunningOptions{
    "--plugin",           "--up",         "--down",          "--route-up",           "--route-pre-down",
    "--ipchange",         "--tls-verify", "--learn-address", "--auth-user-pass-verify", "--client-connect",
    "--client-disconnect", "--client-crresponse", "--tls-crypt-v2-verify", "--iproute", "--engine",
    "--providers",        "--pkcs11-providers"};

// The program's socket mark: openvpn's own sockets pass the runner's filters as the
// program's. The Windows tool has no such option, so a command line holding it is not the
// bridge's.
constexpr std::string_view kMarkOption = "--mark";

bool takesValue(std::string_view option) {
  return option == "--windows-driver" || option == "--dev-node" || option == "--config" ||
         option == "--script-security";
}

}  // namespace

std::optional<std::vector<std::string>> linuxOpenVpnArguments(const std::vector<std::string>& windowsArguments) {
  std::vector<std::string> out;
  bool config = false;
  for (std::size_t i = 0; i < windowsArguments.size(); ++i) {
    const std::string& arg = windowsArguments[i];
    if (arg == kMarkOption ||
        std::find(kCodeRunningOptions.begin(), kCodeRunningOptions.end(), arg) != kCodeRunningOptions.end()) {
      return std::nullopt;
    }
    if (takesValue(arg) && (i + 1 >= windowsArguments.size() || windowsArguments[i + 1].starts_with("--") ||
                            windowsArguments[i + 1].empty())) {
      return std::nullopt;
    }
    if (arg == "--script-security") {
      // Only the level that runs no script of the profile's; the stand-in places it itself.
      if (windowsArguments[++i] != "1") return std::nullopt;
    } else if (arg == "--config") {
      // A second profile, read after the level below, could raise it again.
      if (config) return std::nullopt;
      config = true;
      out.insert(out.end(), {arg, windowsArguments[++i], "--script-security", "1", std::string(kMarkOption),
                             std::to_string(netif::kProgramSocketMark)});
    } else if (arg == "--windows-driver") {
      // The driver named is a plain adapter, never the kernel's data channel offload, whose
      // device openvpn would make itself beside the one tapctl made.
      ++i;
      out.push_back("--disable-dco");
    } else if (arg == "--dev-node") {
      out.insert(out.end(), {"--dev", windowsArguments[++i], "--dev-type", "tun"});
    } else {
      out.push_back(arg);
    }
  }
  if (!config) return std::nullopt;
  return out;
}

}  // namespace korvel::platform::win::tools
