#pragma once

// What the controller hands the picker for one run: the start answer, the tunnel key, the
// instant from which the total budget counts, the network kind, the flow, the flow's planner
// (flows B and C) and the progress listener.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/identity/records/nopay_test_key.h"
#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "app/features/nopay/models/replies/nopay_start.h"
#include "app/features/nopay/pick/candidates/candidate.h"
#include "app/features/nopay/pick/candidates/entry_candidate.h"
#include "app/features/nopay/pick/plan/nopay_pick_plan.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// What the planner is shown: the reachable candidates in probe order and every probe's time.
struct NopayPickMeasurement {
  std::vector<std::shared_ptr<const Candidate>> singles;
  std::vector<std::shared_ptr<const EntryCandidate>> entries;
  std::map<std::string, std::int64_t> msByCid;
};

struct NopayPickProgress {
  // The candidate being tried; none between tries.
  std::optional<std::string> label;
};

// The flow's quiz; none counts as a cancel.
using NopayPickPlanner = std::function<toolkit::async::Future<std::optional<NopayPickPlan>>(NopayPickMeasurement)>;

struct NopayPickInput {
  NopayStart start;
  NopayTestKey key;
  time::WallTime startedAt{};
  std::string network = "unknown";
  NopayFlow flow = NopayFlow::a;
  NopayPickPlanner planner;
  std::function<void(const NopayPickProgress&)> onProgress;
};

}  // namespace korvel::app
