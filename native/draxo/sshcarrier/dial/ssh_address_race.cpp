/*
 * Connects to one of two addresses and returns a single connection together with the address that
 * gave it. Dials in a race run as tasks of their own, put their results in a queue under a mutex
 * and post a wake signal; the racing coroutine empties that queue, starts the second dial and
 * picks the winner. On its way out it sets the returned flag and takes the leftovers under one
 * lock, and only then cancels the race, so every result has one clear owner that must close or
 * report it.
 */
#include "native/draxo/sshcarrier/dial/ssh_address_race.h"

#include "lib/runtime/select.h"
#include "lib/runtime/timer.h"
#include "lib/runtime/wake_signal.h"
#include "native/draxo/sshcarrier/conn/ssh_errors.h"
#include "native/draxo/sshcarrier/conn/ssh_timing.h"

#include <deque>
#include <mutex>
#include <vector>

namespace korvel::core::draxo {
namespace {

using runtime::CancelToken;
using runtime::Error;
using ConnResult = runtime::Result<std::shared_ptr<runtime::Conn>>;

struct AttemptResult {
  std::string address;
  ConnResult conn;
};

// What the race and its attempts share. An attempt hands its result over under the mutex
// only while the race has not returned, so nothing is left behind unseen: whatever the
// race did not take when it returned, it closes (or reports) itself.
struct RaceState {
  std::mutex mutex;
  bool returned = false;
  std::deque<AttemptResult> results;
  runtime::WakeSignal arrived;
};

// Disposes of a result that lost. Without `observe` a failure is dropped here, since it may be no
// more than the race's own cancellation.
void closeLeftover(AttemptResult& result, const std::optional<CancelToken>& observe,
                   const SSHAddressResultFunc& report) {
  if (result.conn) {
    (*result.conn)->close();
  } else if (observe && !observe->isDone()) {
    report(result.address, result.conn.error());
  }
}

// Spawned, so it can outlive the race: everything but `rt` is taken by value, and `rt` must
// outlast the task.
asio::awaitable<void> attempt(runtime::Runtime& rt, std::shared_ptr<RaceState> state, SSHDialFunc dial,
                              std::string address, CancelToken race, std::optional<CancelToken> observe,
                              SSHAddressResultFunc report) {
  // On the race token the dial ends as soon as the race is cancelled. With `observe` it gets a
  // token derived from the lifetime instead, which that cancellation does not reach.
  CancelToken token = race;
  runtime::CancelFunc release;
  if (observe) {
    // A loser is watched past the race's end, for as long as the lifetime lasts.
    auto watched = observe->withTimeout(rt, sshLoserObserveTimeout);
    token = watched.token;
    release = watched.cancel;
  }
  std::string network = "tcp";
  auto dialing = dial(token, std::move(network), address);
  ConnResult got = co_await std::move(dialing);
  AttemptResult result{address, std::move(got)};
  bool taken = false;
  bool afterReturn = false;
  {
    // The flag is checked and the result pushed under one lock. Otherwise the race could take its
    // leftovers in between, and a connection pushed after that would stay in the queue unclosed.
    std::lock_guard lock(state->mutex);
    if (state->returned) {
      // A race that has ended but not yet returned sets neither flag: the connection is closed
      // below and a failure is dropped.
      afterReturn = true;
    } else if (!race.isDone()) {
      state->results.push_back(std::move(result));
      taken = true;
    }
  }
  if (taken) {
    // Posted after the lock is released, so the woken race need not wait for the mutex.
    state->arrived.post();
  } else if (afterReturn) {
    closeLeftover(result, observe, report);
  } else if (result.conn) {
    (*result.conn)->close();
  }
  if (release) release();
}

}  // namespace

asio::awaitable<SSHAddressDial> dialSSHAddresses(runtime::Runtime& rt, CancelToken parent, SSHDialFunc dial,
                                                 std::string primary, std::string alternate,
                                                 SSHAddressResultFunc report, std::optional<CancelToken> observe) {
  if (!report) report = [](const std::string&, const Error&) {};
  SSHAddressDial out;
  // With a single address `other` stays empty, which tells dialSSHChannels that there is no second
  // address to retry.
  if (alternate.empty() || alternate == primary) {
    std::string network = "tcp";
    auto dialing = dial(parent, std::move(network), primary);
    ConnResult got = co_await std::move(dialing);
    out.address = primary;
    if (got) {
      out.conn = std::move(*got);
    } else {
      out.err = got.error();
      if (!parent.isDone()) report(primary, out.err);
    }
    co_return out;
  }

  auto race = parent.withCancel();
  auto state = std::make_shared<RaceState>();
  rt.spawn(attempt(rt, state, dial, alternate, race.token, observe, report));
  bool primaryStarted = false;
  // Both the timer and a failure can ask for the primary, and the flag keeps it to one dial. If
  // the alternate fails after 100 ms, the primary starts then; should it fail too, the second call
  // does nothing.
  auto startPrimary = [&] {
    if (primaryStarted) return;
    primaryStarted = true;
    rt.spawn(attempt(rt, state, dial, primary, race.token, observe, report));
  };
  runtime::Timer headStart(rt);
  headStart.reset(sshRaceHeadStart);
  Error lastErr;
  int failures = 0;
  bool finished = false;
  while (!finished) {
    runtime::Select select;
    auto& ended = select.done(race.token);
    auto& timer = select.timer(headStart);
    select.wake(state->arrived);
    co_await select.wait();
    // Checked before the timer, so a race that has ended does not start another dial.
    if (ended.fired()) {
      out.err = race.token.err();
      break;
    }
    if (timer.fired()) {
      startPrimary();
      continue;
    }
    std::deque<AttemptResult> arrived;
    {
      std::lock_guard lock(state->mutex);
      arrived.swap(state->results);
    }
    while (!arrived.empty()) {
      AttemptResult result = std::move(arrived.front());
      arrived.pop_front();
      if (finished) {
        // A second result behind the winner: a loser after all.
        std::lock_guard lock(state->mutex);
        // Put back in the queue so that the leftovers step below closes or reports it like any
        // other loser.
        state->results.push_back(std::move(result));
        continue;
      }
      if (result.conn) {
        out.conn = std::move(*result.conn);
        out.address = result.address;
        out.other = result.address == primary ? alternate : primary;
        finished = true;
        continue;
      }
      lastErr = result.conn.error();
      if (!parent.isDone()) report(result.address, lastErr);
      headStart.stop();
      startPrimary();
      // There are two attempts, so the second failure ends the race. The error returned is that of
      // whichever attempt failed last.
      if (++failures == 2) {
        out.err = lastErr ? lastErr : ErrSSHEndpointUnavailable();
        finished = true;
      }
    }
  }

  std::deque<AttemptResult> leftovers;
  {
    std::lock_guard lock(state->mutex);
    state->returned = true;
    leftovers.swap(state->results);
  }
  // Must follow the returned flag. Were the race cancelled first, an observed loser failing in
  // between would find the race ended but not returned, and its failure would go unreported.
  race.cancel();
  headStart.stop();
  for (auto& result : leftovers) closeLeftover(result, observe, report);
  co_return out;
}

}  // namespace korvel::core::draxo
