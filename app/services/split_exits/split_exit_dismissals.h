#pragma once

// SplitExitDismissals: the split-exit-down notices the user dismissed (the exit services'
// ids), kept in the preference "split_exit_dismissed" as a sorted list of ids, for every
// account alike. A dismissal holds until that exit recovers: reconcile drops the ids of
// services listed without a split exit status, so an exit that goes down again is shown
// again. downSplitExits: the listed services whose split exit is down.
//
//   SplitExitDismissals::instance().load();                 // once, at start
//   SplitExitDismissals::instance().reconcile(services);   // after each services load
//   if (!SplitExitDismissals::instance().isDismissed(id)) show(card);
//   SplitExitDismissals::instance().dismiss({id});         // stores the set when it grew

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// The services, in order, that are down split exits of the account's own: not shared seats,
// not company seats, with a split exit status.
ActiveServiceList downSplitExits(const ActiveServiceList& services);

class SplitExitDismissals {
 public:
  static constexpr const char* kPreference = "split_exit_dismissed";

  static SplitExitDismissals& instance();

  // Reads the stored set once (later calls do nothing), merged with what was dismissed
  // meanwhile; an unreadable store keeps the set in memory. Notifies when done either way.
  toolkit::async::Future<void> load();
  bool isDismissed(const std::string& serviceId) const { return _ids.contains(serviceId); }
  const std::set<std::string>& ids() const { return _ids; }
  bool loaded() const { return _loaded; }
  // Adds the ids; when the set grew, notifies and stores it (the future: the store is done;
  // a failing store is ignored).
  toolkit::async::Future<void> dismiss(const std::vector<std::string>& serviceIds);
  // Keeps only the dismissed ids of listed services that still carry a split exit status;
  // nothing happens without dismissals or with an empty list (services not loaded). Notifies
  // and stores when it dropped any.
  toolkit::async::Future<void> reconcile(const ActiveServiceList& services);
  toolkit::async::ChangeNotifier& changes() { return _changes; }
  // Forgets everything (a new world in tests).
  void reset();

 private:
  static toolkit::async::Task<> loadTask(int generation);
  static toolkit::async::Task<> storeTask(std::vector<std::string> ids);
  toolkit::async::Future<void> store();

  std::set<std::string> _ids;
  bool _loaded = false;
  // The load running, if any (shared by every caller meanwhile).
  std::optional<toolkit::async::Future<void>> _loading;
  // Raised by reset: a load of an earlier world drops its result.
  int _generation = 0;
  toolkit::async::ChangeNotifier _changes;
};

}  // namespace korvel::app
