#pragma once

// PastDueDismissals: the services for which the user chose "later" on the past-due prompt,
// each with the time of that choice, so that the prompt stays away from them for 24 hours,
// across restarts too. Kept in the preferences under "pastdue_sheet_dismissed" as a JSON
// object from service id to the time in milliseconds since the epoch; the stamps are held
// by service id alone, the same for every account of the device. One process-wide instance,
// on the app's event loop.
//
//   PastDueDismissals& d = PastDueDismissals::instance();
//   co_await d.load();                    // once per process; later calls do nothing
//   if (d.visible(entries).empty()) ...   // every entry still hidden
//   co_await d.dismiss(entries);          // the user chose later

#include <map>
#include <string>
#include <vector>

#include "app/services/checkout/past_due/past_due_entry.h"
#include "lib/time/clock.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr const char* kPastDueDismissedPreference = "pastdue_sheet_dismissed";
inline constexpr time::Duration kPastDueDismissalPeriod = std::chrono::hours(24);

class PastDueDismissals {
 public:
  static PastDueDismissals& instance();

  // Reads the stored stamps once per process and lays the stamps already in memory over
  // them; unreadable entries are skipped and a failure leaves the stamps as they were.
  toolkit::async::Future<void> load();
  // Stamps the entries' services now, drops stamps 24 hours old or older, and stores the
  // rest (a storage failure keeps them in memory only).
  toolkit::async::Future<void> dismiss(std::vector<PastDueEntry> entries);
  // The service has a stamp less than 24 hours old.
  bool isHidden(const std::string& serviceId) const;
  // The entries as they are when at least one is not hidden; none when all are.
  std::vector<PastDueEntry> visible(std::vector<PastDueEntry> entries) const;

  bool loaded() const { return _loaded; }
  const std::map<std::string, time::MicroTime>& stamps() const { return _stamps; }

  // A fresh start (tests): no stamps, not loaded.
  void reset();

 private:
  static toolkit::async::Task<void> loadTask(PastDueDismissals* self);
  static toolkit::async::Task<void> dismissTask(PastDueDismissals* self, std::vector<PastDueEntry> entries);

  std::map<std::string, time::MicroTime> _stamps;
  bool _loaded = false;
};

// The app's wall clock now (the executor's clock; virtual in tests).
time::MicroTime pastDueNow();

}  // namespace korvel::app
