#pragma once

// A time of day on a 24-hour clock, as the time picker takes and answers it.
//
//   TimeOfDay nine{.hour = 9, .minute = 0};

namespace korvel::toolkit::ui {

struct TimeOfDay {
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

}  // namespace korvel::toolkit::ui
