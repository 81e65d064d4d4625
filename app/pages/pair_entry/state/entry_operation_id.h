#pragma once

// The id that every free-entry order of one choice page carries, so that the backend takes a
// repeated order as the same one: "pe-", the present time in microseconds since the Unix
// epoch, "-", and a random number below 2 to the 30th.
//
//   newEntryOperationId();   // "pe-1767225600000000-40213377"

#include <string>

#include "lib/time/clock.h"

namespace korvel::app {

// `clock` null: the system clock.
std::string newEntryOperationId(const time::Clock* clock = nullptr);

}  // namespace korvel::app
