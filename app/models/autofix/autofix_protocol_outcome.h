#pragma once

// AutofixProtocolOutcome: the latest observation of one protocol on one service, as the
// trouble-shooter's trigger keeps it and the device report sends it.
//
//   AutofixProtocolOutcome{.protocol = "wireguard", .connected = false, .reason = "timeout", .at = now}
//       .toJson() == {"protocol": "wireguard", "connected": false, "reason": "timeout",
//                     "at": "2026-12-30T10:00:00.000Z"}

#include <optional>
#include <string>

#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct AutofixProtocolOutcome {
  // The protocol kind's backend name ("korvel-draxo", "wireguard", ...).
  std::string protocol;
  bool connected = false;
  // Whether traffic passed; none when it was not measured.
  std::optional<bool> traffic;
  // "tunnel_dead", "stuck", a connect result's reason ("timeout", ...), or empty.
  std::string reason;
  // A failed connect's detail (at most 300 characters), or empty.
  std::string detail;
  time::WallTime at;

  // "protocol", "connected", "traffic" when known, "reason" and "detail" when not empty, and
  // "at" in UTC.
  json::Json toJson() const;

  friend bool operator==(const AutofixProtocolOutcome&, const AutofixProtocolOutcome&) = default;
};

}  // namespace korvel::app
