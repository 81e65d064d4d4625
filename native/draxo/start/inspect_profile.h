#pragma once

// The verified profile of an envelope as its own JSON form, for readers that take the facts
// of a profile before a start.

#include <string>
#include <string_view>

#include "lib/runtime/result.h"
#include "lib/time/clock.h"

namespace korvel::core::start {

// verify(), then the profile's JSON; the verifier's errors come back unchanged.
runtime::Result<std::string> InspectProfile(std::string_view envelope, std::string_view roots, time::WallTime now);

}  // namespace korvel::core::start
