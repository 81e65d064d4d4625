#include "app/services/lan_proxy/lan_address.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "lib/text/ascii_case.h"

namespace korvel::app {

namespace {

bool isSkippedInterface(const std::string& name) {
  static constexpr std::array<std::string_view, 5> kSkipped{"tun", "utun", "wg", "ppp", "lo"};
  return std::any_of(kSkipped.begin(), kSkipped.end(),
                     [&](std::string_view p) { return text::startsWithIgnoringAsciiCase(name, p); });
}

bool looksLocal(const std::string& address) {
  return address.starts_with("192.168.") || address.starts_with("10.") || address.starts_with("172.");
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
