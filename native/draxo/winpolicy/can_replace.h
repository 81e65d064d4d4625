#pragma once

// Whether a renewed profile describes the running tunnel (same device, key, tunnel address
// and carriers, an expiry in the future and not earlier than the old one), so that it may
// replace the running profile without tearing the adapter down. Pure.

#include "lib/time/clock.h"
#include "native/draxo/winpolicy/profile.h"

namespace korvel::core::winpolicy {

bool CanReplace(const Profile& current, const Profile& next, time::WallTime now);

}  // namespace korvel::core::winpolicy
