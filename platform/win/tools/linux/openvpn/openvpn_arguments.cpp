#include "platform/win/tools/linux/openvpn/openvpn_arguments.h"

namespace korvel::platform::win::tools {

std::optional<std::vector<std::string>> linuxOpenVpnArguments(const std::vector<std::string>& windowsArguments) {
  std::vector<std::string> out;
  bool config = false;
  for (std::size_t i = 0; i < windowsArguments.size(); ++i) {
    const std::string& arg = windowsArguments[i];
    const bool takesValue = arg == "--windows-driver" || arg == "--dev-node" || arg == "--config";
    if (takesValue && (i + 1 >= windowsArguments.size() || windowsArguments[i + 1].starts_with("--") ||
                       windowsArguments[i + 1].empty())) {
      return std::nullopt;
    }
    if (arg == "--windows-driver") {
      // The driver named is a plain adapter, never the kernel's data channel offload, whose
      // device openvpn would make itself beside the one tapctl made.
      ++i;
      out.push_back("--disable-dco");
    } else if (arg == "--dev-node") {
      out.insert(out.end(), {"--dev", windowsArguments[++i], "--dev-type", "tun"});
    } else {
      config = config || arg == "--config";
      out.push_back(arg);
    }
  }
  if (!config) return std::nullopt;
  return out;
}

}  // namespace korvel::platform::win::tools
