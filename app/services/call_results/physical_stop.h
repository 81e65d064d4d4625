#pragma once

// PhysicalStop: a function that stops exactly one owned native operation (a Draxo start)
// and answers whether the runner confirmed the stop. A Draxo driver hands one out once its
// physical start is issued; the controller files it as a receipt. Identity is the pointer:
// the controller forgets a receipt by the very function it filed.
//
//   PhysicalStop stop = makePhysicalStop([id](PhysicalStopRequest r) { return stopOperation(id, r); });
//   bool confirmed = co_await (*stop)({});                  // a plain stop
//   bool moved = co_await (*stop)({.moving = true});        // a Draxo start follows at once

#include <functional>
#include <memory>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

// What a physical stop is asked for.
struct PhysicalStopRequest {
  // The tunnel moves: a Draxo start follows at once, so the runner keeps the tunnel's place
  // (adapter, capture routes) for it instead of putting the physical network back between
  // the two tunnels.
  bool moving = false;
};

using PhysicalStopFunction = std::function<toolkit::async::Future<bool>(PhysicalStopRequest)>;
using PhysicalStop = std::shared_ptr<const PhysicalStopFunction>;

inline PhysicalStop makePhysicalStop(PhysicalStopFunction stop) {
  return std::make_shared<const PhysicalStopFunction>(std::move(stop));
}

}  // namespace korvel::app
