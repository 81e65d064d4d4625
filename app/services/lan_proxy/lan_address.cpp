#include "app/services/lan_proxy/lan_address.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace korvel::app {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool isSkippedInterface(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  static constexpr std::array<std::string_view, 5> kSkipped{"tun", "utun", "wg", "ppp", "lo"};
  return std::any_of(kSkipped.begin(), kSkipped.end(), [&](std::string_view p) { return startsWith(lower, p); });
}

bool looksLocal(const std::string& address) {
  return startsWith(address, "192.168.") || startsWith(address, "10.") || startsWith(address, "172.");
}

}  // namespace

std::optional<std::string> pickLanAddress(const std::vector<toolkit::io::net::NetworkInterface>& interfaces) {
  for (const auto& interface : interfaces) {
    if (isSkippedInterface(interface.name)) continue;
    for (const auto& address : interface.ipv4) {
      const std::string text = address.toString();
      if (looksLocal(text)) return text;
    }
  }
  for (const auto& interface : interfaces) {
    for (const auto& address : interface.ipv4) {
      if (!address.isLoopback()) return address.toString();
    }
  }
  return std::nullopt;
}

}  // namespace korvel::app
