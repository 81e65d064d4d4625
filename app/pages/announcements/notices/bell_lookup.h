#pragma once

// findAnnouncementForBell: the announcement a bell item names by its slug. The current list
// is searched first; without a match the announcements are refreshed (forced, waited for at
// most bellLookupTimeout) and searched again. `failed` tells that the refresh failed or ran
// out of time; what was found is given all the same.
//
//   BellLookup found = co_await findAnnouncementForBell(*bellAnnouncementSlug(payload));
//   if (found.failed) showSnack("business_error_network");

#include <optional>
#include <string>

#include "app/models/announcement.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

inline constexpr time::Duration bellLookupTimeout = std::chrono::seconds(4);

struct BellLookup {
  std::optional<Announcement> announcement;
  bool failed = false;
};

toolkit::async::Future<BellLookup> findAnnouncementForBell(std::string slug);

}  // namespace korvel::app
