#pragma once

// ConnectionTrace: the exit address and country an exit's plain-text trace reply names
// ("key=value" lines such as "ip=203.0.113.7" and "loc=NL"). The connection check reads it to
// learn where its traffic leaves the tunnel.
//
//   if (auto trace = ConnectionTrace::parse(body)) show(trace->ip, trace->country);

#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

struct ConnectionTrace {
  std::string ip;       // never empty
  std::string country;  // the "loc" value; empty when the reply names none

  // The last "ip" and "loc" lines of the reply, their keys and values trimmed; lines without a
  // key before their first "=" are ignored. Nothing when the reply names no non-empty address.
  static std::optional<ConnectionTrace> parse(std::string_view reply);

  bool operator==(const ConnectionTrace&) const = default;
};

}  // namespace korvel::app
