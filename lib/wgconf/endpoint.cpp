#include "lib/wgconf/endpoint.h"

#include <algorithm>

#include "lib/text/trim.h"

namespace korvel::wgconf {

namespace {

// The port from `at` on, without the blanks before it; none when only blanks are left.
void setPort(EndpointParts& parts, std::string_view value, std::size_t at) {
  const std::string_view port = text::trimUnicodeSpaceStart(value.substr(at));
  if (port.empty()) return;
  parts.port = port;
  parts.portOffset = value.size() - port.size();
}

}  // namespace

std::optional<EndpointParts> splitEndpoint(std::string_view value) {
  EndpointParts parts{.host = value, .port = {}, .portOffset = value.size()};
  if (value.starts_with('[')) {
    const std::size_t close = value.find(']');
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    parts.host = value.substr(1, close - 1);
    if (close + 2 < value.size() && value[close + 1] == ':') setPort(parts, value, close + 2);
    return parts;
  }
  if (std::count(value.begin(), value.end(), ':') == 1) {
    const std::size_t colon = value.find(':');
    parts.host = text::trimUnicodeSpaceEnd(value.substr(0, colon));
    setPort(parts, value, colon + 1);
  }
  if (parts.host.empty()) return std::nullopt;
  return parts;
}

}  // namespace korvel::wgconf
