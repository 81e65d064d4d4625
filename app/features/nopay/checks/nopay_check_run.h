#pragma once

// NopayCheckRun: the result of one pass of the route checks, and what the picker, the
// confirm request and the analytics events read from it.
//
//   NopayCheckRun run = co_await checks.run(NopayCheckRunKind::initial, 3s);
//   if (run.passesPickFor(NopayMode::single)) confirm(run.confirmChecks());
//   else for (NopayCheckCategory c : run.failed()) ...

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "app/features/nopay/checks/nopay_check_category.h"
#include "app/features/nopay/checks/nopay_check_result.h"
#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "lib/json/json.h"

namespace korvel::app {

// Category results in result order (foreign, video, social, messenger, localDirect).
using NopayCheckResults = std::vector<std::pair<NopayCheckCategory, NopayCheckResult>>;

// The result of a category, none when it is not in the results.
std::optional<NopayCheckResult> nopayCheckResultOf(const NopayCheckResults& results, NopayCheckCategory category);

struct NopayCheckRun {
  NopayCheckRunKind kind = NopayCheckRunKind::initial;
  // Always "tunnel".
  std::string via = "tunnel";
  // Wall time of the pass, monotonic milliseconds.
  std::int64_t ms = 0;
  NopayCheckResults results;
  // Download speed when the speed probe ran and measured one.
  std::optional<std::int64_t> mbps;

  // "nopay_checks_result": "run", "via", "ms", each category by its event key as
  // {"ok", "ms", "err" when failed}, then "speed": {"mbps"} when measured.
  json::Json eventProps() const;
  // The confirm request's "checks": each category by its confirm key; the local-direct
  // result a second time under "ru_direct". No speed.
  json::Json confirmChecks() const;
  // Categories whose result is not ok, in result order.
  std::vector<NopayCheckCategory> failed() const;
  // The foreign result passed (false without one).
  bool passesPick() const;
  // passesPick, and for a single-node route also at least two of video, social and
  // messenger (of those present, at most all of them).
  bool passesPickFor(NopayMode mode) const;
};

}  // namespace korvel::app
