#pragma once

// NopayRaceAttempt: one base's health probe in a base race, as it ended.
//
//   attempt.toJson()   // {"via": "door", "ok": false, "ms": 5003, "err_code": "timeout"}
//                      // (no "err_code" member for an attempt without one)

#include <cstdint>
#include <optional>
#include <string>

#include "app/features/nopay/models/enums/nopay_via.h"
#include "lib/json/json.h"

namespace korvel::app {

struct NopayRaceAttempt {
  NopayVia via = NopayVia::primary;
  bool ok = false;
  // From the start of this probe to its end.
  std::int64_t ms = 0;
  // "timeout", "dns", "tls", "refused" or "http_5xx"; none for an ok probe.
  std::optional<std::string> errCode;

  json::Json toJson() const;
  friend bool operator==(const NopayRaceAttempt&, const NopayRaceAttempt&) = default;
};

}  // namespace korvel::app
