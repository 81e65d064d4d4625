#pragma once

// blockedSiteAge: how long ago a site was blocked, as the blocked sites list words it: "just
// now" under a minute (and for a time in the future), whole minutes under an hour, whole
// hours under a day, else the local date and time in the UI language ("28 Dec, 14:05").
//
//   std::string age = blockedSiteAge(site.at, clock.wallNow(), texts);

#include <string>

#include "lib/time/clock.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

std::string blockedSiteAge(time::WallTime at, time::WallTime now, const toolkit::l10n::Localizations& texts);

}  // namespace korvel::app
