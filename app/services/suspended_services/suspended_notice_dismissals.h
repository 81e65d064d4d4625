#pragma once

// SuspendedNoticeDismissals: when the user closed the home screen's notice about suspended
// services, per service id, kept under "suspended_notice_dismissed" as a JSON map of id to
// milliseconds since the epoch. A dismissal hides a service for 24 hours, except that a
// service whose restore deadline lay more than 24 hours after the dismissal comes back once
// the deadline is at most 24 hours away. Notifies its listeners at every change (and once
// when loading ends).
//
//   co_await SuspendedNoticeDismissals::instance().load();
//   std::vector<SuspendedService> shown = dismissals.visible(services, now);
//   dismissals.dismiss(shown, now);

#include <map>
#include <string>
#include <vector>

#include "app/models/suspended_service.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class SuspendedNoticeDismissals : public toolkit::async::ChangeNotifier {
 public:
  static constexpr const char* kPreferenceKey = "suspended_notice_dismissed";
  static constexpr time::Duration kHideFor = std::chrono::hours(24);
  // The stored map is small; a longer text is not read.
  static constexpr std::size_t kMaxStoredBytes = 64 * 1024;

  static SuspendedNoticeDismissals& instance();

  // Once per process; keeps dismissals made while it was reading.
  toolkit::async::Future<void> load();
  // The services not being restored, when at least one of them is not hidden; else none.
  std::vector<SuspendedService> visible(const std::vector<SuspendedService>& services, time::WallTime now) const;
  // Records `now` for each service, forgets dismissals 24 hours old or older, notifies and
  // stores (a storage failure is ignored).
  toolkit::async::Future<void> dismiss(const std::vector<SuspendedService>& services, time::WallTime now);
  // Forgets everything (tests).
  void reset();

 private:
  bool hidden(const SuspendedService& service, time::WallTime now) const;
  toolkit::async::Task<> loadTask();
  static toolkit::async::Task<> write(std::string text);

  std::map<std::string, std::int64_t> _dismissedAtMs;
  bool _loaded = false;
  toolkit::async::Future<void> _loading;
};

}  // namespace korvel::app
