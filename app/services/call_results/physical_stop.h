#pragma once

// PhysicalStop: a function that stops exactly one owned native operation (a Draxo start)
// and answers whether the runner confirmed the stop. A Draxo driver hands one out once its
// physical start is issued; the controller files it as a receipt. Identity is the pointer:
// the controller forgets a receipt by the very function it filed.
//
//   PhysicalStop stop = makePhysicalStop([id] { return stopOperation(id); });
//   bool confirmed = co_await (*stop)();

#include <functional>
#include <memory>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

using PhysicalStopFunction = std::function<toolkit::async::Future<bool>()>;
using PhysicalStop = std::shared_ptr<const PhysicalStopFunction>;

inline PhysicalStop makePhysicalStop(PhysicalStopFunction stop) {
  return std::make_shared<const PhysicalStopFunction>(std::move(stop));
}

}  // namespace korvel::app
