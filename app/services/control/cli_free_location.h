#pragma once

// The place a free session's tunnel leads to, as the control channel reports it: the exit
// city of the session (the last of its cities) named from the free tier's own data, the
// city's name and country code ("Amsterdam, NL"), else the country's name ("Netherlands").
// The free session's service carries no place of its own (its views name it when they
// draw), so the status asks the free tier which cities the session runs through and which
// place each city is.
//
//   std::optional<std::string> place = co_await cliFreeLocation("free:<session id>");
//   std::optional<std::string> same = freeExitLocation(locations, 21);   // "Amsterdam, NL"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/free_tier/free_vpn_location.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// The exit city's place among the locations; none when no location is that city or nothing
// names its city or country.
std::optional<std::string> freeExitLocation(const std::vector<FreeVpnLocation>& locations, std::int64_t exitCityId);

// The place of the free session the service id names ("free:" and the session id), while
// the account's free session is that one; none for another id, a signed-out app, another
// or no session, or a call that failed. Never fails.
toolkit::async::Task<std::optional<std::string>> cliFreeLocation(std::string serviceId);

}  // namespace korvel::app
