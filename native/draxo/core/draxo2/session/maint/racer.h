#pragma once

#include <asio/awaitable.hpp>
#include <functional>
#include <memory>

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "lib/time/clock.h"

namespace korvel::runtime {
class Runtime;
}

namespace korvel::core::draxo2 {

// One dial attempt of the racer: a connection, or why not. It must end soon after its
// token does.
using racerDial =
    std::function<asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>>(runtime::CancelToken)>;

// The path racer: a loop of short dial attempts, a few in flight at once, that ends with the
// first success. The client runs it while every carrier is silent, or while parked, to
// learn the moment the path works again.
struct Racer {
  racerDial Dial;
  time::Duration Cadence{};  // between attempts; 250 ms when not positive
  int MaxInFlight = 0;       // attempts running at once; 2 when not positive
  int Budget = 0;            // most attempts in one run; 120 when not positive
  time::Duration SlowAfter{};
  time::Duration Slow{};     // the cadence after SlowAfter; not positive: never slows

  struct outcome {
    std::shared_ptr<runtime::Conn> conn;  // the caller owns it
    int attempts = 0;
    runtime::Error err;
  };

  // Races until the first success (its connection), until the budget is spent and nothing
  // is pending (the last attempt's error), or until ctx ends (its error). Takes no session
  // lock. Every attempt still running is cancelled on return, and every connection that
  // still arrives is closed.
  asio::awaitable<outcome> Run(runtime::Runtime& rt, runtime::CancelToken ctx) const;
};

}  // namespace korvel::core::draxo2
