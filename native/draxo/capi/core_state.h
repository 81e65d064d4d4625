#pragma once

// The process-wide state of the interface: the engine controller, the owned-start registry
// over it, the start options of the legacy family and the stored application routes. It is
// made on first use (every export's first step), never freed; a call that arrives while it
// is being made waits for it.

#include <mutex>
#include <string>

#include "lib/time/clock.h"
#include "native/draxo/engine/engine.h"
#include "native/draxo/engine/engine_host.h"
#include "native/draxo/lifecycle/controller.h"
#include "native/draxo/lifecycle/owned_start.h"

namespace korvel::core::capi {

struct CoreState {
  explicit CoreState(time::Clock& clockRef) : clock(clockRef) {}

  time::Clock& clock;
  // What engines run on; none: the production host, made at the first start.
  engine::EngineHost* host = nullptr;
  engine::EngineHost& engineHost() { return host ? *host : engine::productionHost(clock); }
  lifecycle::Controller<engine::Engine> runtime;
  lifecycle::OwnedStart<engine::Engine> ownedRuntime{runtime};

  std::mutex nextMu;
  std::string nextFeatures;
  bool nextForceV1 = false;

  std::mutex appRoutesMu;
  std::string appRoutes;
};

CoreState& coreState();

}  // namespace korvel::core::capi
