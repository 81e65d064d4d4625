#pragma once

// PickerRttRefresher: keeps the latencies beside the picker's countries and cities fresh while
// a picker is open. It measures the locations whose cached latency is missing, old or taken
// from another vantage, up to eight at a time, and writes the answers into the latency cache.
// It remembers for the whole process which locations it was shown (seen), which it is
// measuring (running) and when each last failed, so that rows can say "measuring" or
// "unavailable" instead of a number, and a location that just failed waits a minute before
// it is tried again.
//
//   LocationProbeHandle probe = PickerRttRefresher::stockProbe();
//   Task<int> t = PickerRttRefresher::refresh(countries, [weak] { return alive(weak); }, probe.probe);
//   int measured = co_await t;
//   probe.close();
//
//   PickerRttRefresher::changes().addScopedListener(...);   // rows redraw on every change
//
// Everything runs on the app's event loop. Keys are package locations trimmed and
// lower-cased, as the latency cache keeps them.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/vpn_package_model.h"
#include "app/services/locations/location_probe.h"
#include "app/utils/revision_counter.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

enum class PickerRttStatus { measuring, unavailable, unmeasured };

// A latency probe and the action that closes it; the picker that asked for it closes it once
// its refresh has ended.
struct LocationProbeHandle {
  std::shared_ptr<LocationProbe> probe;
  std::function<void()> close;
};

using LocationProbeFactory = std::function<LocationProbeHandle()>;

class PickerRttRefresher {
 public:
  // At most this many measurements of one refresh run at once.
  static constexpr int kWorkers = 8;
  // One measurement is given up after this long.
  static constexpr std::chrono::seconds kMeasureLimit{25};
  // A cached latency this young (under the same vantage) is not measured again.
  static constexpr std::chrono::seconds kFreshFor{300};
  // A location that failed is not tried again for this long.
  static constexpr std::chrono::seconds kRetryAfter{60};
  // The source written with the picker's measurements.
  static constexpr const char* kSource = "picker_probe";

  // Measures what is due among `countries` (after the latency cache has loaded, under the
  // current vantage) while `keepGoing` answers true, and answers the number of successful
  // measurements. Never fails because of a measurement, the cache or the vantage.
  static toolkit::async::Task<int> refresh(std::vector<VpnCountry> countries, std::function<bool()> keepGoing,
                                           std::shared_ptr<LocationProbe> probe);

  // The packages to measure, in order: first those without a cached row in catalogue order,
  // then those with one, the oldest first. One package stands for each location; packages
  // without a probe target, measured now, failed less than a minute ago, or measured less
  // than five minutes ago under `context` (or with no context at all) are left out.
  static std::vector<VpnPackage> due(const std::vector<VpnCountry>& countries, const std::optional<std::string>& context);

  // measuring / unavailable / unmeasured for a row's packages, or none (nothing of them seen
  // yet, or nothing to say).
  static std::optional<PickerRttStatus> statusOf(const std::vector<VpnPackage>& packages);

  // Whether every measurable location among `packages` was seen, is not being measured and
  // failed; false when none is measurable.
  static bool allFailed(const std::vector<VpnPackage>& packages);

  // Raised after every change of running or failed and at the end of each refresh.
  static RevisionCounter& changes();

  // The probe the change-location page hands its picker: an HTTPS probe of 1 sample and a
  // 5 s time-out, with its close.
  static LocationProbeHandle stockProbe();

  // Forgets seen, running and failed (tests only; the process never does).
  static void resetForTest();
};

}  // namespace korvel::app
