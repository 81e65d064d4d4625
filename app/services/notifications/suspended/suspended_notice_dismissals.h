#pragma once

// SuspendedNoticeDismissals: when the user closed the home screen's notice about suspended
// services, per service id. One map for the whole app (service ids do not repeat across
// accounts), kept under "suspended_notice_dismissed" as a JSON object of id to milliseconds
// since the epoch.
//
//   co_await SuspendedNoticeDismissals::instance().load();
//   std::vector<SuspendedService> shown = dismissals.visible(services, now);   // all or none
//   dismissals.dismiss(shown, now).ignore();
//   auto handle = dismissals.revision().addScopedListener(redraw);
//
// A dismissal hides a service for 24 hours. It stops hiding early when the service's restore
// deadline was more than 24 hours away at the dismissal and is now 24 hours away or less, so
// the warning of the last day is never swallowed. The notice is shown or hidden as a whole:
// while one service that is not being restored is not hidden, all of them are shown.
//
// Damaged or unreadable stored data reads as no dismissals; a failed write keeps what is in
// memory. The revision rises after every load and every dismissal.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "app/models/suspended_service.h"
#include "app/utils/revision_counter.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class SuspendedNoticeDismissals {
 public:
  static constexpr const char* kPreferenceKey = "suspended_notice_dismissed";
  static constexpr time::Duration kHideFor = std::chrono::hours(24);
  // The stored map is small; a longer text is not read.
  static constexpr std::size_t kMaxStoredBytes = 64 * 1024;

  static SuspendedNoticeDismissals& instance();

  RevisionCounter& revision() { return _revision; }
  // Service id to the time of its last dismissal.
  const std::map<std::string, time::WallTime>& dismissed() const { return _dismissed; }
  bool loaded() const { return _loaded; }

  // Reads the stored map once (later calls answer the first one's load); dismissals made
  // before it finishes win over the stored ones.
  toolkit::async::Future<void> load();
  // Records `now` for each service, forgets dismissals 24 hours old or older, raises the
  // revision and stores the map (completes once written or failed). Before the first load
  // it reads the stored map first, so that the write keeps the stored dismissals.
  toolkit::async::Future<void> dismiss(const std::vector<SuspendedService>& services, time::WallTime now);
  bool isHidden(const SuspendedService& service, time::WallTime now) const;
  // The services not being restored, when at least one of them is not hidden; else none.
  std::vector<SuspendedService> visible(const std::vector<SuspendedService>& services, time::WallTime now) const;

  // Forgets everything, as in a fresh process (tests).
  void reset();

 private:
  toolkit::async::Task<> loadTask();
  void prune(time::WallTime now);
  // Writes the map, after the first load when that has not happened yet.
  toolkit::async::Task<> store(time::WallTime now);
  static toolkit::async::Task<> write(std::string text);

  RevisionCounter _revision;
  std::map<std::string, time::WallTime> _dismissed;
  bool _loaded = false;
  std::optional<toolkit::async::Future<void>> _loading;
};

}  // namespace korvel::app
