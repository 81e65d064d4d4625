#pragma once

// DraxoSplitSummary: how a started Draxo tunnel splits traffic, for its connection event: by
// the profile's routing (sites or countries), by applications, both, or not at all.
//
//   DraxoSplitSummary s = DraxoSplitSummary::fromRouting(2, routingText, true);
//   Future<DraxoSplitSummary> later = DraxoSplitSummary::compute(workers, 2, envelope, true);
//   json::Json props = s.props();   // {"split_mode", "split_rules", "split_apps"[, "split_applied"]}
//
// The routing splits when the profile carries routing (the has-routing flag), the routing
// text is a JSON object, and it has at least one rule or (without rules) sends the rest
// somewhere other than "direct". compute parses the envelope on the workers when it has to
// read it (it may be large); a failure there still reports a split.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/worker_pool.h"

namespace korvel::app {

struct DraxoSplitSummary {
  std::string splitMode = "off";  // "off", "domains", "apps" or "mixed"
  std::int64_t splitRules = 0;
  std::int64_t splitApps = 0;
  bool splitApplied = false;

  // `appCount` is the number of excluded applications plus application routes.
  static DraxoSplitSummary fromRouting(std::int64_t appCount, const std::optional<std::string>& routing,
                                       bool hasRouting);
  // Without has-routing at once; otherwise the envelope's top-level "routing" text is read
  // on `workers` (on the calling loop when none). Never fails.
  static toolkit::async::Future<DraxoSplitSummary> compute(std::shared_ptr<toolkit::async::WorkerPool> workers,
                                                           std::int64_t appCount, std::string envelopeText,
                                                           bool hasRouting);

  // The connection event's properties; "split_applied" only when the mode is not "off".
  json::Json props() const;

  friend bool operator==(const DraxoSplitSummary&, const DraxoSplitSummary&) = default;
};

}  // namespace korvel::app
