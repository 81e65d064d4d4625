#pragma once

// NopayLocationOption: one exit the test drive's location page offers to move to, and the
// list of them for the running route.
//
//   std::vector<NopayLocationOption> options = nopayLocationOptions(status, &start, feed.probes(), latency);
//   options.front().recommended;   // the fastest single, or the rank 1 exit of a pair

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/events/feed/nopay_pick_view.h"
#include "app/features/nopay/models/replies/nopay_start.h"
#include "app/features/nopay/models/replies/nopay_trial_status.h"

namespace korvel::app {

struct NopayLocationOption {
  // The candidate id (cid) or exit id (xid) to switch to.
  std::string id;
  std::string country;
  std::string countryName;
  // Empty for the exits of an entry.
  std::string cityName;
  bool recommended = false;
  bool ruOpen = false;
  bool current = false;
  // Pair options only.
  std::optional<std::int64_t> rank;
  std::string label;
  std::string region;
  std::optional<std::string> probeUrl;

  friend bool operator==(const NopayLocationOption&, const NopayLocationOption&) = default;
};

// The cached latency of a region in ms, none when unknown.
using NopayRegionLatency = std::function<std::optional<std::int64_t>(const std::string& region)>;

// A single without any known latency sorts after every single that has one.
inline constexpr std::int64_t kNopayUnknownLatencyMs = 1'048'576;

// In pair mode the exits behind the running entry in rank order; in single mode the singles,
// fastest first, then one option per country that no single covers, from the entries and
// their exits. Empty without a status or a start answer.
std::vector<NopayLocationOption> nopayLocationOptions(const TrialStatus* status, const NopayStart* start,
                                                      const NopayProbeRows& probes, const NopayRegionLatency& latency);

}  // namespace korvel::app
