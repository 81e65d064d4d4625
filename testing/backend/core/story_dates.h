#pragma once

// StoryDates: the dates of the test account's story, counted in days from the day the
// backend started (UTC), so that whatever day it runs on, a renewal lies ahead, a suspended
// service still waits to be restored and a past payment lies behind.
//
//   StoryDates story(settings);                 // the settings' start day
//   story.day(29)                  == "2027-01-31"            (started on 2027-01-02)
//   story.at(-33, "T12:00:00Z")    == "2026-11-30T12:00:00Z"
//   story.resolve(fixture)         // every text "@start+29", "@start-33T12:00:00Z",
//                                  // "@start+3 08:00:00" becomes its date, the text after
//                                  // the day count kept as written
//
// A text that starts with "@start" but has no day count after it is left as it is.

#include <chrono>
#include <string>
#include <string_view>

#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::testing::backend {

struct BackendSettings;

class StoryDates {
 public:
  explicit StoryDates(std::chrono::sys_days startDay) : _start(startDay) {}
  // The settings' start day, else the day of their clock's present (the machine's clock
  // without one).
  explicit StoryDates(const BackendSettings& settings);

  // The UTC day of `now`.
  static std::chrono::sys_days dayOf(time::WallTime now);

  std::chrono::sys_days start() const { return _start; }
  // "YYYY-MM-DD" of the start day moved by `offsetDays`.
  std::string day(int offsetDays) const;
  // That day followed by `rest` ("T10:00:00Z", " 08:00:00").
  std::string at(int offsetDays, std::string_view rest) const;
  // The value with every story date text in it replaced by its date.
  json::Json resolve(json::Json value) const;

 private:
  std::chrono::sys_days _start;
};

}  // namespace korvel::testing::backend
