#include "app/features/nopay/other_vpn/other_vpn_detector.h"

#include <array>

#include "lib/text/ascii_case.h"
#include "lib/text/ascii_class.h"

namespace korvel::app {
namespace {

constexpr std::array<std::string_view, 6> kAdapterMarks = {"wintun",  "tap-windows", "wireguard",
                                                           "openvpn", "tailscale",   "nordlynx"};

// A word character as word boundaries count them: letters, digits and the underscore.
bool isWordCharacter(char c) { return text::isAsciiAlphanumeric(c) || c == '_'; }

// "vpn" as a word of its own: "vpn", "my vpn", "vpn-home"; not "vpnclient" or "openvpn2".
bool hasStandaloneVpn(std::string_view name) {
  for (std::size_t at = name.find("vpn"); at != std::string_view::npos; at = name.find("vpn", at + 1)) {
    const bool joinedBefore = at > 0 && isWordCharacter(name[at - 1]);
    const std::size_t after = at + 3;
    const bool joinedAfter = after < name.size() && isWordCharacter(name[after]);
    if (!joinedBefore && !joinedAfter) return true;
  }
  return false;
}

}  // namespace

bool OtherVpnDetector::isVpnAdapterName(std::string_view name) {
  const std::string lower = text::asciiLower(name);
  for (std::string_view mark : kAdapterMarks) {
    if (lower.find(mark) != std::string::npos) return true;
  }
  return hasStandaloneVpn(lower);
}

bool OtherVpnDetector::classify(const std::vector<std::string>& interfaceNames) {
  for (const std::string& name : interfaceNames) {
    if (isVpnAdapterName(name)) return true;
  }
  return false;
}

}  // namespace korvel::app
