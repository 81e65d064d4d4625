#pragma once

// Block rules in the world: a Draxo service of the test account whose profiles carry a split
// plan that blocks the settings' blocked hosts (WorldSettings::blockedHosts), every other
// destination going through the tunnel. The destination's resolver answers those hosts with
// the destination's address, so a flow to one that the tunnel let through would reach the
// destination's web server.
//
//   settings.blockedHosts = {"blocked.korvel.test"};
//   auto world = World::create(settings);
//   ... connect {"service": kWorldBlockService} and fetch http://blocked.korvel.test/
//
// The service is a twin of the account's first Draxo service (1001) under a decimal id,
// and the test account's client id is decimal too, as the live service numbers both: the
// block-rule notices bind a notice start to the service's id and the token's owner, and take
// neither in another form.

#include <string>
#include <vector>

#include "lib/json/json.h"
#include "lib/runtime/error.h"

namespace korvel::testing::world {

// The id of the world's service with block rules.
inline constexpr const char* kWorldBlockService = "1001";
// The test account's client id (the access tokens' owner) in a world with block rules.
inline constexpr const char* kWorldBlockAccount = "1001";
// The service it is a twin of.
inline constexpr const char* kWorldBlockTwinOf = "1001";

// The split plan of kWorldBlockService: one rule sending `hosts` (and the names below them)
// to "block", everything else to the service itself.
json::Json worldBlockPlan(const std::vector<std::string>& hosts);

// Copies the backend's fixtures folder `from` into `to` (made), with kWorldBlockService added
// to the services list and the configurations as a twin of kWorldBlockTwinOf, and the fixture
// session's access token owned by kWorldBlockAccount.
runtime::Error writeBlockFixtures(const std::string& from, const std::string& to);

}  // namespace korvel::testing::world
