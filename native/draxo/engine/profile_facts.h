#pragma once

// The identity facts of a running profile (what a renewed profile must keep for it to
// replace the running one without a new adapter) are the renewal policy's profile.

#include "native/draxo/winpolicy/can_replace.h"
#include "native/draxo/winpolicy/profile.h"

namespace korvel::core::engine {

using ProfileFacts = winpolicy::Profile;

}  // namespace korvel::core::engine
