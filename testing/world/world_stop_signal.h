#pragma once

// For a program that holds a world while its own thread is busy with other work (a
// benchmark): a stop signal (SIGINT, SIGTERM, SIGHUP) removes what a world of `settings`
// made (its namespaces with every process still in them, the client's resolver file and
// the work folder) and ends the process with the signal's status, so that a stopped run
// leaves no client, daemon or namespace running. Call once, before the world is made.
// Programs exec'd from then on get the signals' default actions back, as usual; a forked
// child that gets one before its exec ends as it would have without this.

#include "testing/world/world_settings.h"

namespace korvel::testing::world {

void removeWorldOnStopSignal(const WorldSettings& settings);

}  // namespace korvel::testing::world
