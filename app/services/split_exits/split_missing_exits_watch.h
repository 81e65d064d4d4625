#pragma once

// SplitMissingExitsWatch: whether the account's split names exit services the account no
// longer has (split_missing_exits.h), and the location split configuration adopted last (the
// VPN sheet draws its exit lines from it). The home screen runs check after every load of the
// services and listens to the watch; the split pages hand it what they saved (adoptConfig).
//
//   SplitMissingExitsWatch& watch = SplitMissingExitsWatch::instance();
//   watch.check(services);                         // at most every 10 minutes per key
//   watch.check(services, /*force=*/true);          // after the split was edited
//   if (!watch.missing().empty()) showCard(watch.entry());
//   watch.dismiss();                               // hides this set until the app ends
//
// A check asks the backend for the split ("/split-tunneling") only when the account
// revision, the split service or the listed services changed or the last check is 600 s old;
// one check runs at a time (another asked meanwhile is dropped). Its result is dropped when
// the account moved on; a failed or unreadable answer changes nothing, so the next services
// load tries again.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/location_split_config.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class SplitMissingExitsWatch : public toolkit::async::ChangeNotifier {
 public:
  // A check of the same key within this time asks nothing (unless forced).
  static constexpr time::Duration kFreshFor = std::chrono::seconds(600);

  static SplitMissingExitsWatch& instance();
  // Process-wide switch, on in every normal run.
  static inline bool enabled = true;

  // Checks the split of the first listed service of the account's own (not a guest) with
  // split tunnelling on; none: nothing is missing and no configuration is adopted. Completes
  // when the check is done; never fails.
  toolkit::async::Future<void> check(const ActiveServiceList& services, bool force = false);
  // Keeps the configuration (none: forgets it) and notifies when its entry, "others" or
  // rules differ from the one held.
  void adoptConfig(std::optional<LocationSplitConfig> config);
  // The configuration adopted last; none until a check or a split page adopts one.
  const std::optional<LocationSplitConfig>& adoptedConfig() const { return _config; }

  // The entry service whose exits are missing; empty when none are.
  const std::string& entry() const { return _entry; }
  // The missing exit ids, sorted; empty once the user dismissed this set.
  std::vector<std::string> missing() const;
  // Hides the current set of missing exits until the app ends; another set or another entry
  // shows again. Nothing to hide: does nothing.
  void dismiss();
  // A check runs.
  bool busy() const { return _busy; }

  // Forgets everything (a new world in tests).
  void reset();

 private:
  SplitMissingExitsWatch() = default;
  static toolkit::async::Task<> checkTask(ActiveServiceList services, bool force, int generation);
  void setMissing(std::string entry, std::vector<std::string> ids);
  std::string dismissalKey() const;

  std::string _entry;
  std::vector<std::string> _missing;
  std::optional<std::string> _lastKey;
  std::optional<time::MonoTime> _lastRunAt;
  std::optional<int> _accountRevision;
  bool _busy = false;
  std::set<std::string> _dismissed;
  std::optional<LocationSplitConfig> _config;
  std::optional<std::string> _configFingerprint;
  // Raised by reset: a check of an earlier world drops its result.
  int _generation = 0;
};

}  // namespace korvel::app
