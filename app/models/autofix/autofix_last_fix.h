#pragma once

// AutofixLastFix: the last fix the backend remembers for a service, under the connection
// health's "last_fix": its id, how it stands, what kind of fix it was and when.
//
//   std::optional<AutofixLastFix> fix = AutofixLastFix::fromJson(health["last_fix"]);
//   fix->toJson() == {"fix_id": "f-1", "status": "applied", "kind": "change_ip",
//                     "at": "2026-12-01T10:00:00.000Z"}

#include <optional>
#include <string>

#include "app/models/autofix/autofix_kind.h"
#include "lib/json/json.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

struct AutofixLastFix {
  std::string fixId;
  AutofixStatus status = AutofixStatus::unknown;
  AutofixKind kind = AutofixKind::none;
  std::optional<time::MicroTime> at;

  // None unless the value is an object whose "fix_id" reads (trimmed) as a non-empty text.
  static std::optional<AutofixLastFix> fromJson(const json::Json& value);
  // "fix_id", "status" (its code), "kind" (its wire text), and "at" in UTC when known.
  json::Json toJson() const;

  friend bool operator==(const AutofixLastFix& a, const AutofixLastFix& b) {
    return a.fixId == b.fixId && a.status == b.status && a.kind == b.kind && a.at == b.at;
  }
};

}  // namespace korvel::app
