#pragma once

// Engines whose flow dials follow a script, for the hybrid pool's flow opening on virtual
// time: each dial answers a connection, fails with an error, or hangs until its context
// ends, after an optional delay, and every call is recorded with its deadline.

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/runtime/timer.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/pools/carrier_pool.h"
#include "native/draxo/pools/carrier_roles.h"
#include "native/draxo/pools/hybrid/hybrid_pool.h"
#include "native/draxo/pools/parkable.h"
#include "native/draxo/pools/policy/classifier_ops.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvel::core::pools::testing {

using namespace std::chrono_literals;
using ConnResult = runtime::Result<std::shared_ptr<runtime::Conn>>;

// One scripted answer of a dial.
struct DialStep {
  enum Kind { connect, fail, hang };
  Kind kind = connect;
  runtime::Error err;
  time::Duration after{0};

  static DialStep ok(time::Duration after = {}) { return {connect, {}, after}; }
  static DialStep failWith(runtime::Error err, time::Duration after = {}) { return {fail, std::move(err), after}; }
  static DialStep wait() { return {hang, {}, {}}; }
};

// One dial as the engine saw it.
struct DialCall {
  std::string op;  // "dial", "routed", "icmp", "routed-icmp", "hinted"
  std::string network;
  std::string address;
  std::string host;
  std::string hint;
  time::MonoTime at{};
  std::optional<time::MonoTime> deadline;
};

// The scripted part every engine shares; steps run out into connects.
class ScriptedDials : public CarrierPool {
 public:
  explicit ScriptedDials(runtime::Runtime& rt) : _rt(rt) {}

  asio::awaitable<ConnResult> dial(runtime::CancelToken token, std::string network, std::string address) override {
    co_return co_await answer(std::move(token), "dial", network, address, {}, {});
  }
  asio::awaitable<ConnResult> DialICMP(runtime::CancelToken token, std::string peer) override {
    co_return co_await answer(std::move(token), "icmp", {}, peer, {}, {});
  }
  std::size_t Count() const override { return count.load(); }
  runtime::CancelToken Done() const override { return _done.token; }
  runtime::Error Err() const override { return {}; }
  bool CanReconnect() const override { return true; }
  void Close() override { _done.cancel(); }

  void script(std::vector<DialStep> next) {
    std::lock_guard lock(mu);
    for (auto& step : next) steps.push_back(std::move(step));
  }
  // Every later dial answers `step`.
  void always(DialStep step) {
    std::lock_guard lock(mu);
    steps.clear();
    fallback = std::move(step);
  }
  std::vector<DialCall> calls() const {
    std::lock_guard lock(mu);
    return made;
  }
  std::size_t dials() const { return calls().size(); }
  // The far ends of the connections handed out, in order.
  std::vector<std::shared_ptr<runtime::Conn>> peers() const {
    std::lock_guard lock(mu);
    return far;
  }

  std::atomic<std::size_t> count{2};

 protected:
  // Records the call and answers the next step. Plain texts, not a record, cross into the
  // coroutine: g++ 12 mishandles aggregate temporaries passed to coroutines.
  asio::awaitable<ConnResult> answer(runtime::CancelToken token, std::string op, std::string network,
                                     std::string address, std::string host, std::string hint) {
    DialCall call;
    call.op = std::move(op);
    call.network = std::move(network);
    call.address = std::move(address);
    call.host = std::move(host);
    call.hint = std::move(hint);
    call.at = _rt.now();
    call.deadline = token.deadline();
    DialStep step;
    {
      std::lock_guard lock(mu);
      made.push_back(call);
      if (!steps.empty()) {
        step = std::move(steps.front());
        steps.pop_front();
      } else {
        step = fallback;
      }
    }
    if (step.kind == DialStep::hang) {
      co_await token.done();
      co_return token.err();
    }
    if (step.after > time::Duration::zero()) {
      if (runtime::Error ended = co_await runtime::sleepFor(_rt, step.after, token)) co_return ended;
    }
    if (step.kind == DialStep::fail) co_return step.err;
    runtime::PipeEnds ends = runtime::makePipe(_rt);
    {
      std::lock_guard lock(mu);
      far.push_back(ends.second);
    }
    co_return ends.first;
  }

  runtime::Runtime& _rt;

 private:
  mutable std::mutex mu;
  std::deque<DialStep> steps;
  DialStep fallback;
  std::vector<DialCall> made;
  std::vector<std::shared_ptr<runtime::Conn>> far;
  runtime::WithCancel _done = runtime::CancelToken::background().withCancel();
};

// An engine with nothing optional: no routed, hinted or ICMP-by-domain dials.
class BareEngine final : public ScriptedDials {
 public:
  using ScriptedDials::ScriptedDials;
};

// An engine with every optional ability: routed and hinted dials, the peer fallback note,
// parking and dormancy, and a ready count apart from Count.
class FullEngine final : public ScriptedDials,
                         public RoutedDialer,
                         public HintedDialer,
                         public PeerFallbackNote,
                         public Parkable,
                         public DormantParker,
                         public ReadyCounter {
 public:
  using ScriptedDials::ScriptedDials;

  asio::awaitable<ConnResult> DialRoutedIP(runtime::CancelToken token, std::string network, std::string address,
                                           std::string domain) override {
    co_return co_await answer(std::move(token), "routed", network, address, domain, {});
  }
  asio::awaitable<ConnResult> DialRoutedICMP(runtime::CancelToken token, std::string peer,
                                             std::string domain) override {
    co_return co_await answer(std::move(token), "routed-icmp", {}, peer, domain, {});
  }
  asio::awaitable<ConnResult> DialHinted(runtime::CancelToken token, std::string network, std::string address,
                                         std::string domain, std::string hint) override {
    co_return co_await answer(std::move(token), "hinted", network, address, domain, hint);
  }
  void notePeerFallbackSuccess() override { notes++; }
  void SetParked(bool on) override { record(on ? "parked" : "unparked"); }
  void attachSaver(std::shared_ptr<ParkingSaver>) override {}
  void SetDormant(bool on) override { record(on ? "dormant" : "awake"); }
  std::size_t Ready() const override { return ready.load(); }

  // No carrier ready and none counted: the engine cannot take a flow.
  void setUp(std::size_t n) {
    ready.store(n);
    count.store(n);
  }
  std::vector<std::string> parking() const {
    std::lock_guard lock(logMu);
    return log;
  }

  std::atomic<int> notes{0};
  std::atomic<std::size_t> ready{2};

 private:
  void record(std::string what) {
    std::lock_guard lock(logMu);
    log.push_back(std::move(what));
  }
  mutable std::mutex logMu;
  std::vector<std::string> log;
};

// A classifier whose answers the test sets, recording what the pool told it.
class RecordingClassifier final : public hybridClassifierOps {
 public:
  std::pair<std::uint64_t, bool> Open(std::string address, std::string host, time::MonoTime) override {
    std::lock_guard lock(mu);
    opens.push_back(address + " " + host);
    return {nextID, nextBulk};
  }
  void Bytes(std::uint64_t id, std::uint64_t sent, std::uint64_t received, time::MonoTime) override {
    std::lock_guard lock(mu);
    if (id == nextID) {
      this->sent += sent;
      this->received += received;
    }
  }
  void Close(std::uint64_t id, time::MonoTime) override {
    std::lock_guard lock(mu);
    closes.push_back(id);
  }

  std::mutex mu;
  std::uint64_t nextID = 0;
  bool nextBulk = false;
  std::vector<std::string> opens;
  std::vector<std::uint64_t> closes;
  std::uint64_t sent = 0;
  std::uint64_t received = 0;
};

// An engine starter that answers `engine` at once, counting its calls.
struct InstantStart {
  std::shared_ptr<CarrierPool> engine;
  std::atomic<int> calls{0};
};

inline asio::awaitable<runtime::Result<std::shared_ptr<CarrierPool>>> startInstantly(
    std::shared_ptr<InstantStart> start, runtime::CancelToken) {
  start->calls++;
  co_return start->engine;
}

// A hybrid pool over one FullEngine per engine (or a BareEngine where asked), created on
// virtual time.
class HybridDialTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (pool) pool->Close();
    for (const auto& cancel : cancels) cancel();
    parent.cancel();
    clock.runUntilIdle();
  }

  void create(int mode = modeHybrid, std::shared_ptr<hybridClassifierOps> classify = nullptr) {
    for (std::size_t i = 0; i < 2; ++i) starts[i]->engine = engines[i];
    std::array<hybridStart, 2> starters{
        [s = starts[0]](runtime::CancelToken t) { return startInstantly(s, std::move(t)); },
        [s = starts[1]](runtime::CancelToken t) { return startInstantly(s, std::move(t)); }};
    auto outcome = runtime::testing::start(rt, newHybridPoolMode(rt, parent.token, std::move(starters),
                                                                 std::move(classify), mode));
    ASSERT_TRUE(clock.advanceUntil([&] { return outcome.ready(); }, 1s));
    ASSERT_TRUE(*outcome.value()) << outcome.value()->error();
    pool = **outcome.value();
  }

  // Runs one dial to its end (at most `limit` of virtual time).
  ConnResult run(asio::awaitable<ConnResult> dial, time::Duration limit = 1min) {
    auto outcome = runtime::testing::start(rt, std::move(dial));
    EXPECT_TRUE(clock.advanceUntil([&] { return outcome.ready(); }, limit));
    if (!outcome.ready()) return runtime::Error::make(runtime::ErrorKind::other, "dial did not end");
    return *outcome.value();
  }
  ConnResult dialTCP(std::string address, runtime::CancelToken token = {}) {
    return run(pool->dial(token, "tcp", std::move(address)));
  }
  // A caller context that ends `left` from now.
  runtime::CancelToken within(time::Duration left) {
    auto child = parent.token.withTimeout(rt, left);
    cancels.push_back(child.cancel);
    return child.token;
  }

  FullEngine& d1() { return *full[0]; }
  FullEngine& d2() { return *full[1]; }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  runtime::WithCancel parent = runtime::CancelToken::background().withCancel();
  std::array<std::shared_ptr<FullEngine>, 2> full{std::make_shared<FullEngine>(rt), std::make_shared<FullEngine>(rt)};
  std::array<std::shared_ptr<CarrierPool>, 2> engines{full[0], full[1]};
  std::array<std::shared_ptr<InstantStart>, 2> starts{std::make_shared<InstantStart>(),
                                                      std::make_shared<InstantStart>()};
  std::shared_ptr<hybridPool> pool;
  std::vector<runtime::CancelFunc> cancels;
};

}  // namespace korvel::core::pools::testing
