#pragma once

#include <string>

#include "lib/time/clock.h"

namespace korvel::time {

// A duration as log lines print one: a decimal number with its unit, the largest unit
// below a second that keeps the integer part non-zero ("250ms", "1.5ms", "12µs", "7ns"),
// and from a second on hours, minutes and seconds with the fraction of the second, trailing
// zeros dropped ("1.5s", "1m30s", "2h0m5s"). Zero is "0s"; a negative duration is led by "-".
std::string durationText(Duration d);

}  // namespace korvel::time
