#pragma once

// SingleFlight: one operation in flight at a time. run() hands out the running operation
// while it runs and starts a new one once it has completed.
//
//   static SingleFlight attach;
//   return attach.run([] { return attachStep(); });

#include <optional>
#include <utility>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class SingleFlight {
 public:
  template <class Start>
  toolkit::async::Future<void> run(Start&& start) {
    if (_running && !_running->isReady()) return *_running;
    _running = std::forward<Start>(start)();
    return *_running;
  }

 private:
  std::optional<toolkit::async::Future<void>> _running;
};

}  // namespace korvel::app
