#include "native/draxo/core/draxo2/session/maint/racer.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>

#include "lib/runtime/chan.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/select.h"
#include "lib/runtime/ticker.h"

namespace korvel::core::draxo2 {

namespace {

using std::chrono::milliseconds;

constexpr time::Duration defaultCadence = milliseconds(250);
constexpr int defaultMaxInFlight = 2;
constexpr int defaultBudget = 120;

struct attemptResult {
  std::shared_ptr<runtime::Conn> conn;
  runtime::Error err;
};

using resultQueue = runtime::Chan<attemptResult>;

// The cancel actions of launched attempts, oldest first, guarded by their own small lock.
struct inFlight {
  std::mutex mu;
  std::deque<runtime::CancelFunc> cancels;
};

asio::awaitable<void> attempt(racerDial dial, runtime::CancelToken token, resultQueue results) {
  auto r = co_await dial(token);
  attemptResult out;
  if (r) {
    out.conn = std::move(*r);
  } else {
    out.err = r.error();
  }
  // The queue holds a result for every attempt the budget allows: this never waits.
  results.trySend(std::move(out));
}

// Receives the results still to come after the run ended and closes every connection.
asio::awaitable<void> closeLate(resultQueue results, int pending) {
  for (; pending > 0; --pending) {
    auto r = co_await results.recv();
    if (!r) co_return;
    if (r->conn) r->conn->close();
  }
}

asio::awaitable<Racer::outcome> race(Racer r, runtime::Runtime& rt, runtime::CancelToken ctx) {
  const time::Duration cadence = r.Cadence > time::Duration::zero() ? r.Cadence : defaultCadence;
  const int maxInFlight = r.MaxInFlight > 0 ? r.MaxInFlight : defaultMaxInFlight;
  const int budget = r.Budget > 0 ? r.Budget : defaultBudget;

  resultQueue results(static_cast<std::size_t>(budget));
  runtime::WithCancel racer = ctx.withCancel();
  auto flight = std::make_shared<inFlight>();
  int attempts = 0;
  int pending = 0;
  const time::MonoTime started = rt.now();

  auto launch = [&] {
    runtime::WithCancel at = racer.token.withCancel();
    {
      std::lock_guard lock(flight->mu);
      flight->cancels.push_back(at.cancel);
      if (static_cast<int>(flight->cancels.size()) > maxInFlight) {
        flight->cancels.front()();  // the oldest attempt gives way, finished or not
        flight->cancels.pop_front();
      }
    }
    ++attempts;
    ++pending;
    rt.spawn(attempt(r.Dial, at.token, results));
  };

  launch();
  runtime::Ticker ticker(rt, cadence);
  bool slowed = false;
  Racer::outcome out;
  for (;;) {
    runtime::Select sel;
    auto& ended = sel.done(ctx);
    auto& got = sel.recv(results);
    auto& tick = sel.tick(ticker);
    co_await sel.wait();
    if (ended.fired()) {
      out = {nullptr, attempts, ctx.err()};
      break;
    }
    if (got.fired() && got.value) {
      --pending;
      attemptResult res = std::move(*got.value);
      if (!res.err) {
        out = {std::move(res.conn), attempts, {}};
        break;
      }
      if (attempts >= budget && pending == 0) {
        out = {nullptr, attempts, res.err};
        break;
      }
      continue;
    }
    if (tick.fired()) {
      if (attempts < budget) launch();
      if (r.Slow > time::Duration::zero() && !slowed && rt.now() - started >= r.SlowAfter) {
        ticker.reset(r.Slow);
        slowed = true;
      }
    }
  }
  ticker.stop();
  racer.cancel();
  if (pending > 0) rt.spawn(closeLate(results, pending));
  co_return out;
}

}  // namespace

asio::awaitable<Racer::outcome> Racer::Run(runtime::Runtime& rt, runtime::CancelToken ctx) const {
  return race(*this, rt, std::move(ctx));
}

}  // namespace korvel::core::draxo2
