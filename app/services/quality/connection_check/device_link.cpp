/*
 * Returns at the first name that matches no tunnel or loopback prefix, so one real link is enough
 * and an empty list has none.
 */
#include "app/services/quality/connection_check/device_link.h"

#include <array>
#include <string_view>

#include "lib/text/ascii_case.h"

namespace korvel::app {

bool hasDeviceLink(const std::vector<std::string>& interfaceNames) {
  static constexpr std::array<std::string_view, 6> kNotALink = {"utun", "tun", "tap", "ipsec", "wg", "lo"};
  for (const std::string& name : interfaceNames) {
    // The prefixes are lower case: "TAP1" has to become "tap1" to match "tap".
    const std::string lower = text::asciiLower(name);
    bool tunnelOrLoopback = false;
    for (std::string_view prefix : kNotALink) tunnelOrLoopback = tunnelOrLoopback || lower.starts_with(prefix);
    if (!tunnelOrLoopback) return true;
  }
  return false;
}

}  // namespace korvel::app
