#pragma once

#include "lib/runtime/conn.h"
#include "lib/runtime/runtime.h"
#include "lib/time/clock.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace korvel::core::tunnel {

// A DNS flow is over once every query it carried has its answer: a resolver sends each
// query from a socket of its own (or a few from one socket) and never sends again after the
// last answer. Left to the idle bound, every such flow would hold a flow slot and a flow
// of the carrier session for a minute. This keeps the count of queries read from the
// application and answers written back, and sets the application side's read deadline:
// the idle bound while a query is open, `linger` after the answer that leaves none open,
// so that a query the resolver sends right after an answer still goes on this flow.
// Thread-safe: the two directions of the relay call it.
class AnsweredExchange {
 public:
  AnsweredExchange(runtime::Runtime& rt, std::shared_ptr<runtime::Conn> app, time::Duration idle,
                   time::Duration linger);

  // Before each read of a query: the deadline for it.
  void beforeQueryRead();
  // A query was read from the application.
  void queried();
  // An answer was read from the remote side, on its way back to the application.
  void answered();

 private:
  void armLocked();

  runtime::Runtime& _rt;
  const std::shared_ptr<runtime::Conn> _app;
  const time::Duration _idle;
  const time::Duration _linger;
  std::mutex _mu;
  std::uint64_t _open = 0;          // under _mu: queries without an answer yet
  bool _answered = false;           // under _mu: an answer went back
  time::MonoTime _lingerUntil{};    // under _mu
};

}  // namespace korvel::core::tunnel
