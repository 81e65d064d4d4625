#include "windows/vpn_bridge/tunnel_services/ipv6_rule.h"

#include "lib/text/ascii_case.h"
#include "lib/text/split.h"

namespace korvel::runner {

namespace {

constexpr std::string_view kAllowedIps = "allowedips";
constexpr std::string_view kRedirectGateway = "redirect-gateway";

}  // namespace

bool ConfigCarriesRealIPv6(std::string_view configuration) {
  for (std::string_view line : text::split(configuration, '\n')) {
    const auto start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) {
      continue;
    }
    line.remove_prefix(start);
    if (line.front() == '#' || line.front() == ';') {
      continue;
    }
    if (text::startsWithIgnoringAsciiCase(line, kAllowedIps)) {
      if (line.substr(kAllowedIps.size()).find(':') != std::string_view::npos) {
        return true;
      }
      continue;
    }
    if (text::startsWithIgnoringAsciiCase(line, kRedirectGateway)) {
      if (text::asciiLower(line).find("ipv6") != std::string::npos) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace korvel::runner
