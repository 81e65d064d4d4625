/*
 * Walks the reply with views into the caller's text and copies the two values into strings at the
 * end, so the result outlives the reply.
 */
#include "app/services/quality/connection_check/connection_trace.h"

#include "lib/text/split.h"
#include "lib/text/trim.h"

namespace korvel::app {

std::optional<ConnectionTrace> ConnectionTrace::parse(std::string_view reply) {
  std::optional<std::string_view> ip;
  std::optional<std::string_view> country;
  for (const std::string_view line : text::split(reply, '\n')) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    const std::string_view key = text::trim(line.substr(0, equals));
    const std::string_view value = text::trim(line.substr(equals + 1));
    // A later line overwrites an earlier one, even with nothing: "ip=A" followed by "ip=" ends
    // without a trace.
    if (key == "ip") ip = value;
    if (key == "loc") country = value;
  }
  if (!ip || ip->empty()) return std::nullopt;
  return ConnectionTrace{.ip = std::string(*ip), .country = country ? std::string(*country) : std::string()};
}

}  // namespace korvel::app
