#pragma once

// SplitExitDismissals: the split-exit notices the user dismissed (service ids), kept in the
// preference "split_exit_dismissed" as a list of ids; and downSplitExits, the listed services
// whose split exit is down.
//
//   SplitExitDismissals::instance().load();                 // once, at start
//   if (!SplitExitDismissals::instance().isDismissed(id)) show(card);
//   SplitExitDismissals::instance().dismiss({id});         // stores the set when it changed

#include <set>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// The services that are split exits and down: not guest services (company ones included),
// with a split-exit status.
ActiveServiceList downSplitExits(const ActiveServiceList& services);

class SplitExitDismissals {
 public:
  static constexpr const char* kPreference = "split_exit_dismissed";

  static SplitExitDismissals& instance();

  // Reads the stored set once; later calls do nothing.
  toolkit::async::Future<void> load();
  bool isDismissed(const std::string& serviceId) const { return _dismissed.contains(serviceId); }
  // Adds the ids; stores the set and notifies when it changed.
  void dismiss(const std::vector<std::string>& serviceIds);
  // Drops dismissals of services no longer listed with a split exit (only when dismissals
  // exist and the list is not empty); stores and notifies when it dropped any.
  void reconcile(const ActiveServiceList& services);
  toolkit::async::ChangeNotifier& changes() { return _changes; }
  // Forgets everything (a new world in tests).
  void reset();

 private:
  void store();

  std::set<std::string> _dismissed;
  bool _loaded = false;
  toolkit::async::ChangeNotifier _changes;
};

}  // namespace korvel::app
