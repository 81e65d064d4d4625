#pragma once

// The trouble-shooter in the world: the node fails, and the backend's check of the test
// account's Draxo service finds it so and offers the fix that brings it back. Both the world
// program (on SIGUSR1, for a person trying the client) and the live tests use it.
//
//   failNodeUntilFixed(world, [] { std::cout << "the node is back\n"; });
//   ... the client's trouble-shooter checks 1001: a few polls of steps with the node
//   ... failing, then "ready" with a redeploy; applying it (or the change of location
//   ... offered beside it) starts the node again and answers next "reconnect".
//
// Once the fix brought the node back, later checks of the service follow the backend's
// standard session again.

#include <functional>
#include <string>

#include "testing/backend/service_api/autofix_script.h"

namespace korvel::testing::world {

class World;

// The service whose check the failed node is scripted for.
inline constexpr const char* kWorldAutofixService = "1001";

// The session of a check that finds the node broken: running polls in which the node step
// fails, then "ready" with the main solution redeploy (reason "node_broken", recommended)
// and the alternative change_location to Frankfurt. Applying either calls `bringBack` (the
// change of location moves the service first) and answers next "reconnect"; a `bringBack`
// that throws refuses the apply.
backend::AutofixScript brokenNodeSession(std::function<void()> bringBack);

// Stops the world's node and scripts the next checks of kWorldAutofixService with
// brokenNodeSession, whose apply starts the node again, puts the service's standard session
// back and then calls `back` (when given; on the backend's thread). The apply is refused
// when the node cannot start.
void failNodeUntilFixed(World& world, std::function<void()> back = {});

}  // namespace korvel::testing::world
