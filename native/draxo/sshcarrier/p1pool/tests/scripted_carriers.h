#pragma once

// Protocol-1 pools over scripted carriers on virtual time: every slot dial makes a real
// session over an in-memory pipe whose far end is a small node that answers the limits
// exchange, pings and flow opens, and that a test can silence, refuse opens on, end with a
// session error or cut off.

#include "lib/runtime/conn_wrapper.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/timer.h"
#include "native/draxo/core/carrier/carrier_abilities.h"
#include "native/draxo/core/session/tests/session_test_support.h"
#include "native/draxo/pools/late_sink.h"
#include "native/draxo/sshcarrier/p1pool/p1_pool.h"
#include "native/draxo/sshcarrier/ports/carrier_errors.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace korvel::core::pools::testing {

using draxo::Frame;
using draxo::Type;
using namespace std::chrono_literals;

// A pipe end that offers itself as the carrier's transport, as a socket-backed carrier
// does, so the pool knows its raw connection.
class socketLikeEnd final : public runtime::ConnWrapper, public draxo::TransportAccess {
 public:
  using ConnWrapper::ConnWrapper;
  std::shared_ptr<runtime::Conn> transport() override { return inner(); }

 protected:
  void* ownCapability(const std::type_info& type) override {
    return runtime::detail::offerCapability<draxo::TransportAccess>(this, type);
  }
};

// The node's end of one carrier.
class AutoNode {
 public:
  struct State {
    std::shared_ptr<runtime::Conn> end;
    draxo::Limits selection;
    // Neither pings nor opens are answered (the carrier has gone silent).
    bool silent = false;
    // Opens are refused with this code.
    std::optional<draxo::Code> refuse;
    // Opens are answered this long after they arrive.
    time::Duration openDelay{};
    bool established = false;
    // The ping that came while silent, answered when the node speaks again.
    std::optional<Frame> heldPing;
    std::vector<Frame> openFrames;
    // Datagrams the client sent on its flows, as text, in arrival order.
    std::vector<std::pair<std::uint64_t, std::string>> datagrams;
    int opens = 0;
    int pongs = 0;
  };

  AutoNode(runtime::Runtime& rt, std::shared_ptr<runtime::Conn> end, draxo::Limits selection)
      : _rt(rt), state(std::make_shared<State>()) {
    state->end = std::move(end);
    state->selection = std::move(selection);
    rt.spawn(readLoop(&_rt, state));
  }

  void send(Frame frame) { _rt.spawn(writeOne(state->end, std::move(frame))); }
  // Ends the session with a session error carrying `code`.
  void endWith(draxo::Code code) { send(draxo::testing::codeFrame(Type::SessionError, 0, code)); }
  void cut() { (void)state->end->close(); }
  // Sends a datagram on the flow opened by the n-th open the node saw.
  void deliver(std::size_t open, std::string_view text) {
    send(draxo::testing::makeFrame(Type::Datagram, state->openFrames.at(open).FlowID, crypto::asBytes(text)));
  }
  // What the client sent on the flow of the n-th open.
  std::vector<std::string> received(std::size_t open) const {
    std::vector<std::string> out;
    if (open >= state->openFrames.size()) return out;
    for (const auto& [id, text] : state->datagrams) {
      if (id == state->openFrames[open].FlowID) out.push_back(text);
    }
    return out;
  }
  void silence() { state->silent = true; }
  // Speaks again, answering the ping that waited.
  void speak() {
    state->silent = false;
    if (state->heldPing) {
      state->pongs++;
      send(draxo::testing::makeFrame(Type::Pong, 0, state->heldPing->Payload.view()));
      state->heldPing.reset();
    }
  }

  runtime::Runtime& _rt;
  std::shared_ptr<State> state;

 private:
  static asio::awaitable<void> writeOne(std::shared_ptr<runtime::Conn> end, Frame frame) {
    (void)co_await draxo::WriteFrame(*end, frame);
  }
  static asio::awaitable<void> answerOpen(runtime::Runtime* rt, std::shared_ptr<State> state, std::uint64_t id) {
    if (state->openDelay > time::Duration::zero()) {
      const runtime::CancelToken never;
      auto pause = runtime::sleepFor(*rt, state->openDelay, never);
      (void)co_await std::move(pause);
    }
    Frame ok = draxo::testing::makeFrame(Type::OpenOK, id, draxo::testing::kBoundEndpoint);
    (void)co_await draxo::WriteFrame(*state->end, ok);
  }
  static asio::awaitable<void> readLoop(runtime::Runtime* rt, std::shared_ptr<State> state) {
    for (;;) {
      runtime::Result<Frame> frame = co_await draxo::ReadFrame(*state->end, draxo::HardMaxPayload, state->established);
      if (!frame) co_return;
      switch (frame->Type) {
        case Type::Hello: {
          const std::string document = state->selection.marshalJSON();
          rt->spawn(writeOne(state->end, draxo::testing::makeFrame(Type::Settings, 0, crypto::asBytes(document))));
          break;
        }
        case Type::Ready:
          state->established = true;
          break;
        case Type::Ping:
          if (state->silent) {
            state->heldPing = std::move(*frame);
          } else {
            state->pongs++;
            rt->spawn(writeOne(state->end, draxo::testing::makeFrame(Type::Pong, 0, frame->Payload.view())));
          }
          break;
        case Type::Datagram: {
          const auto view = frame->Payload.view();
          state->datagrams.emplace_back(frame->FlowID,
                                        std::string(reinterpret_cast<const char*>(view.data()), view.size()));
          break;
        }
        case Type::Reset:
          // The client let the flow go: the node ends its side, so the flow leaves the table.
          if (!state->silent) rt->spawn(writeOne(state->end, draxo::testing::makeFrame(Type::Close, frame->FlowID)));
          break;
        case Type::OpenTCP:
        case Type::OpenUDP:
          state->opens++;
          state->openFrames.push_back(*frame);
          if (state->silent) break;
          if (state->refuse) {
            rt->spawn(writeOne(state->end, draxo::testing::codeFrame(Type::OpenErr, frame->FlowID, *state->refuse)));
          } else {
            rt->spawn(answerOpen(rt, state, frame->FlowID));
          }
          break;
        default:
          break;
      }
    }
  }
};

// The carriers a pool has dialled, and how the next dials go.
struct CarrierScript {
  runtime::Runtime* rt = nullptr;
  draxo::Limits selection = draxo::testing::nodeSelection();
  // How the client side makes its sessions.
  draxo::Options options;
  // Sessions each carrier brings (each over a pipe of its own).
  int sessionsPerCarrier = 1;
  // When set, each carrier brings one more session this long after its dial answered,
  // handed to the pool's late-session sink.
  time::Duration lateAfter{};
  std::map<int, std::shared_ptr<AutoNode>> lateNodes;
  std::map<int, draxo::SessionPtr> lateSessions;
  // The transports of each slot's newest carrier, one per session.
  std::map<int, std::vector<std::shared_ptr<runtime::Conn>>> raws;
  // An error for this dial of the slot (the n-th dial of the pool), or none to connect.
  std::function<runtime::Error(int slot, int dial)> failure;
  int dials = 0;
  std::vector<time::MonoTime> dialTimes;
  std::vector<int> dialSlots;
  // The node of each slot's newest carrier.
  std::map<int, std::shared_ptr<AutoNode>> nodes;
  std::map<int, int> carriers;
  std::map<int, draxo::SessionPtr> sessions;

  std::shared_ptr<AutoNode> node(int slot) { return nodes.count(slot) ? nodes[slot] : nullptr; }
};

// Opens the late session of a carrier and hands it over. It is made outside the dial's
// context, so that only the pool decides whether it is kept.
inline asio::awaitable<void> lateSession(std::shared_ptr<CarrierScript> script, LateSessionSink sink, int slot) {
  const runtime::CancelToken never;
  auto pause = runtime::sleepFor(*script->rt, script->lateAfter, never);
  (void)co_await std::move(pause);
  runtime::PipeEnds pipe = runtime::makePipe(*script->rt);
  script->lateNodes[slot] = std::make_shared<AutoNode>(*script->rt, pipe.second, script->selection);
  auto carrier = std::make_shared<socketLikeEnd>(pipe.first);
  auto making = draxo::newSession(*script->rt, never, carrier, script->options);
  runtime::Result<std::shared_ptr<draxo::Session>> made = co_await std::move(making);
  if (!made) co_return;
  script->lateSessions[slot] = *made;
  sink(*made);
}

inline asio::awaitable<runtime::Result<ports::CarrierSessions>> dialScripted(std::shared_ptr<CarrierScript> script,
                                                                              runtime::CancelToken ctx, int slot) {
  const int dial = script->dials++;
  script->dialTimes.push_back(script->rt->now());
  script->dialSlots.push_back(slot);
  if (script->failure) {
    if (runtime::Error err = script->failure(slot, dial)) co_return ports::carrierError(err);
  }
  ports::CarrierSessions sessions;
  script->raws[slot].clear();
  script->carriers[slot]++;
  for (int i = 0; i < script->sessionsPerCarrier; ++i) {
    runtime::PipeEnds pipe = runtime::makePipe(*script->rt);
    auto node = std::make_shared<AutoNode>(*script->rt, pipe.second, script->selection);
    if (i == 0) script->nodes[slot] = node;
    auto carrier = std::make_shared<socketLikeEnd>(pipe.first);
    script->raws[slot].push_back(pipe.first);
    auto making = draxo::newSession(*script->rt, ctx, carrier, script->options);
    runtime::Result<std::shared_ptr<draxo::Session>> made = co_await std::move(making);
    if (!made) {
      ports::closeCarrierSessions(sessions);
      co_return made.error();
    }
    if (i == 0) script->sessions[slot] = *made;
    sessions.push_back(*made);
  }
  if (script->lateAfter > time::Duration::zero()) {
    if (LateSessionSink sink = lateSink(ctx)) script->rt->spawn(lateSession(script, std::move(sink), slot));
  }
  co_return sessions;
}

// Both sides agree on routing revision 7 with routed echo and exit hints.
inline void routeByDomainsAndHints(CarrierScript& script) {
  script.options.Limits = draxo::DefaultLimits();
  script.options.Limits.RoutingRevision = 7;
  for (auto* limits : {&script.options.Limits, &script.selection}) {
    limits->RoutingRevision = 7;
    for (std::string_view feature : {draxo::kFeatureRoutedICMP, draxo::kFeatureExitHint}) {
      if (std::find(limits->Features.begin(), limits->Features.end(), feature) == limits->Features.end())
        limits->Features.emplace_back(feature);
    }
  }
}

inline SlotDialFunc scriptedDial(std::shared_ptr<CarrierScript> script) {
  return [script](runtime::CancelToken ctx, int slot) { return dialScripted(script, std::move(ctx), slot); };
}

// A random source that always gives the same byte: 0 puts every jittered wait at 0.75 of
// its length.
class FixedRandom final : public crypto::RandomSource {
 public:
  explicit FixedRandom(std::uint8_t byte) : _byte(byte) {}
  void fill(crypto::MutableByteView out) override {
    for (auto& b : out) b = _byte;
  }

 private:
  std::uint8_t _byte;
};

// A pool over scripted carriers on virtual time, its jitter always 0.75.
class ScriptedPoolTest : public ::testing::Test {
 protected:
  void SetUp() override { script->rt = &rt; }
  void TearDown() override {
    for (auto& conn : kept) (void)conn->close();
    if (pool) pool->Close();
    clock.runUntilIdle();
  }

  // Starts a pool whose jitter is always 0.75 and waits until it is up.
  void startPool(int slots, PoolTiming timing = {}) {
    PoolHooks hooks;
    hooks.random = &random;
    hooks.sampler = sampler;
    auto outcome = runtime::testing::start(rt, newPoolWithStartupTimeout(rt, runtime::CancelToken::background(), slots,
                                                                          scriptedDial(script), 30s, timing,
                                                                          hooks));
    clock.advance(1ms);
    ASSERT_TRUE(outcome.value() && *outcome.value()) << (outcome.value() ? outcome.value()->error() : runtime::Error());
    pool = **outcome.value();
  }
  // Advances in steps of `step` until `until` holds or `limit` passed; answers whether it held.
  bool advanceUntil(const std::function<bool()>& until, time::Duration limit, time::Duration step = 10ms) {
    const time::MonoTime end = rt.now() + limit;
    while (!until()) {
      if (rt.now() >= end) return false;
      clock.advance(step);
    }
    return true;
  }
  // Starts a dial through the pool; its outcome is ready once the flow opened or failed.
  runtime::testing::Outcome<runtime::Result<std::shared_ptr<runtime::Conn>>> dial(std::string network,
                                                                                   std::string address) {
    return runtime::testing::start(rt, pool->dial(runtime::CancelToken::background(), std::move(network),
                                                  std::move(address)));
  }
  // Opens a flow and keeps it; false when it did not open at once.
  bool openKept(const std::string& network = "tcp", const std::string& address = "192.0.2.9:443") {
    auto outcome = dial(network, address);
    clock.advance(1ms);
    if (!outcome.ready() || !*outcome.value()) return false;
    kept.push_back(**outcome.value());
    return true;
  }
  time::Duration sinceStart(int dial) const { return script->dialTimes[static_cast<std::size_t>(dial)] - origin; }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  FixedRandom random{0x00};
  std::shared_ptr<CarrierScript> script = std::make_shared<CarrierScript>();
  std::shared_ptr<p1Pool> pool;
  std::vector<std::shared_ptr<runtime::Conn>> kept;
  TCPSampler sampler;
  time::MonoTime origin = rt.now();
};

}  // namespace korvel::core::pools::testing
