#pragma once

// The settings by which a run is pointed at a test backend's authority and a test release:
// KORVEL_BACKEND_CA_FILE and the updater's KORVEL_UPDATE_BUCKET_ORIGIN,
// KORVEL_UPDATE_MIRROR_ORIGIN and KORVEL_UPDATE_PUBLIC_KEY_FILE. They decide whom the program
// trusts (which roots, which release key, hence which installer it starts), so only a test
// build (configured with -DKORVEL_TEST_ENDPOINTS=ON, as the scripts do) reads them. Any
// other build ignores them, and says at info that a set one is ignored (never its value).
//
//   if (std::optional<std::string> path = testEndpointVariable(kBackendCaFileVariable)) ...

#include <optional>
#include <string>

namespace korvel::app {

// Whether this build reads the test endpoints from the environment.
bool testEndpointsEnabled();

// The variable's value when this build reads test endpoints and it is set and not empty;
// none otherwise.
std::optional<std::string> testEndpointVariable(const char* name);

}  // namespace korvel::app
