#pragma once

// Scripted engines for the hybrid pool on virtual time: carriers that end when told, count
// what the test sets, and record parking; starters that answer each attempt after a delay
// with a carrier or an error.

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/runtime/timer.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/pools/carrier_pool.h"
#include "native/draxo/pools/carrier_roles.h"
#include "native/draxo/pools/hybrid/hybrid_pool.h"
#include "native/draxo/pools/parkable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvel::core::pools::testing {

using namespace std::chrono_literals;

// A carrier with nothing optional: it counts what the test sets and ends when told.
class FakeEngine : public CarrierPool {
 public:
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dial(runtime::CancelToken, std::string,
                                                                        std::string) override {
    co_return runtime::Error::make(runtime::ErrorKind::refused, "scripted engine dials nothing");
  }
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> DialICMP(runtime::CancelToken,
                                                                            std::string) override {
    co_return runtime::Error::make(runtime::ErrorKind::refused, "scripted engine dials nothing");
  }
  std::size_t Count() const override { return count.load(); }
  runtime::CancelToken Done() const override { return _done.token; }
  runtime::Error Err() const override {
    std::lock_guard lock(mu);
    return err;
  }
  bool CanReconnect() const override { return reconnect.load(); }
  void Close() override {
    closes++;
    _done.cancel();
  }

  // Ends the carrier as lost with `why` (none: ended without an error).
  void end(runtime::Error why, bool canReconnect = true) {
    {
      std::lock_guard lock(mu);
      err = std::move(why);
    }
    reconnect.store(canReconnect);
    _done.cancel();
  }

  std::atomic<std::size_t> count{2};
  std::atomic<bool> reconnect{true};
  std::atomic<int> closes{0};

 private:
  mutable std::mutex mu;
  runtime::Error err;
  runtime::WithCancel _done = runtime::CancelToken::background().withCancel();
};

// A protocol 2 engine as the hybrid pool sees it: parkable, counting its carriers.
class ParkableEngine : public FakeEngine, public Parkable {
 public:
  void SetParked(bool on) override { record(on ? "parked" : "unparked"); }
  void attachSaver(std::shared_ptr<ParkingSaver> attached) override {
    std::lock_guard lock(logMu);
    saver = attached;
  }
  std::vector<std::string> log() const {
    std::lock_guard lock(logMu);
    return calls;
  }
  std::shared_ptr<ParkingSaver> attached() const {
    std::lock_guard lock(logMu);
    return saver.lock();
  }

 protected:
  void record(std::string call) {
    std::lock_guard lock(logMu);
    calls.push_back(std::move(call));
  }

 private:
  mutable std::mutex logMu;
  std::vector<std::string> calls;
  std::weak_ptr<ParkingSaver> saver;
};

// A protocol 1 engine as the hybrid pool sees it: parkable, able to go dormant, answering
// Ready apart from Count.
class DormantEngine final : public ParkableEngine, public DormantParker, public ReadyCounter {
 public:
  void SetDormant(bool on) override { record(on ? "dormant" : "awake"); }
  std::size_t Ready() const override { return ready.load(); }

  std::atomic<std::size_t> ready{1};
};

// What one start attempt answers, after `after`: the carrier, else the error, else nothing.
// A deaf attempt waits out `after` even when its context ends.
struct StartStep {
  time::Duration after{0};
  std::shared_ptr<FakeEngine> carrier;
  runtime::Error err;
  bool deaf = false;
};

// The starters of both engines: attempt n of engine i answers steps[i](n).
struct EngineScript {
  runtime::Runtime* rt = nullptr;
  std::array<std::function<StartStep(int attempt)>, 2> steps;
  std::array<std::vector<time::MonoTime>, 2> calls;
  std::array<std::vector<std::shared_ptr<FakeEngine>>, 2> made;

  int attempts(int engine) const { return static_cast<int>(calls[static_cast<std::size_t>(engine)].size()); }
};

inline asio::awaitable<runtime::Result<std::shared_ptr<CarrierPool>>> scriptedStart(
    std::shared_ptr<EngineScript> script, int engine, runtime::CancelToken token) {
  const auto slot = static_cast<std::size_t>(engine);
  const int attempt = static_cast<int>(script->calls[slot].size());
  script->calls[slot].push_back(script->rt->now());
  StartStep step = script->steps[slot] ? script->steps[slot](attempt) : StartStep{};
  if (step.after > time::Duration::zero()) {
    // The token is chosen before the wait: no temporaries inside the awaited expression.
    runtime::CancelToken waitOn = token;
    if (step.deaf) waitOn = runtime::CancelToken();
    runtime::Error ended = co_await runtime::sleepFor(*script->rt, step.after, waitOn);
    if (ended) co_return ended;
  }
  if (step.carrier) {
    script->made[slot].push_back(step.carrier);
    co_return std::shared_ptr<CarrierPool>(step.carrier);
  }
  if (step.err) co_return step.err;
  co_return std::shared_ptr<CarrierPool>();
}

inline std::array<hybridStart, 2> scriptedStarters(const std::shared_ptr<EngineScript>& script) {
  return {[script](runtime::CancelToken token) { return scriptedStart(script, hybridD1, std::move(token)); },
          [script](runtime::CancelToken token) { return scriptedStart(script, hybridD2, std::move(token)); }};
}

// A saver that holds its park and counts the lifts.
class RecordingSaver final : public ParkingSaver {
 public:
  bool parked() const override { return true; }
  void lifted() override { lifts++; }
  void unpark(std::string_view) override {}
  std::size_t wakeFlows() const override { return 24; }
  std::atomic<int> lifts{0};
};

class HybridPoolTest : public ::testing::Test {
 protected:
  using Created = runtime::Result<std::shared_ptr<hybridPool>>;

  void SetUp() override { script->rt = &rt; }
  void TearDown() override {
    if (pool) pool->Close();
    parent.cancel();
    clock.runUntilIdle();
  }

  // Starts the creation; drive the clock, then read the outcome.
  runtime::testing::Outcome<Created> create(int mode = modeHybrid) {
    return runtime::testing::start(rt, newHybridPoolMode(rt, parent.token, scriptedStarters(script), nullptr, mode));
  }
  // Creates the pool and waits until it is up (at most `limit`).
  void createUp(int mode = modeHybrid, time::Duration limit = 1s) {
    auto outcome = create(mode);
    ASSERT_TRUE(clock.advanceUntil([&] { return outcome.ready(); }, limit));
    ASSERT_TRUE(*outcome.value()) << outcome.value()->error();
    pool = **outcome.value();
  }
  static runtime::Error failure(const std::string& text) {
    return runtime::Error::make(runtime::ErrorKind::refused, text);
  }
  time::Duration since(int engine, int attempt) const {
    return script->calls[static_cast<std::size_t>(engine)][static_cast<std::size_t>(attempt)] - origin;
  }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  runtime::WithCancel parent = runtime::CancelToken::background().withCancel();
  std::shared_ptr<EngineScript> script = std::make_shared<EngineScript>();
  std::shared_ptr<hybridPool> pool;
  time::MonoTime origin = rt.now();
};

}  // namespace korvel::core::pools::testing
