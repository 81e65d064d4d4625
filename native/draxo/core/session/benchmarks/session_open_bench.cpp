// The cost of many opens waiting at once on one session: N opens go out together, the node
// answers them one at a time (each answer handled before the next arrives), and the clock
// stops when every open has returned its flow. On virtual time and one thread, so what is measured is the session's
// own work per open (wake-ups included), not a network. Opens per second and the
// session's wake-ups per open are reported.
//
//   korvel_draxo_session_open_bench [--benchmark_repetitions=3]

#include <benchmark/benchmark.h>

#include <asio/awaitable.hpp>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "lib/crypto/bytes.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/runtime.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/core/session/flow.h"
#include "native/draxo/core/session/session.h"
#include "native/draxo/core/wire/frame.h"
#include "native/draxo/core/wire/negotiation.h"

namespace korvel::core::draxo {
namespace {

// 1.2.3.4:22 in the endpoint's binary form.
const crypto::Bytes kBound = {0x01, 0x01, 0x02, 0x03, 0x04, 0x00, 0x16};

// The node's end of the carrier: collects what the session writes.
struct Node {
  std::shared_ptr<runtime::Conn> end;
  std::deque<Frame> got;
};

asio::awaitable<void> collect(std::shared_ptr<Node> node) {
  bool established = false;
  for (;;) {
    runtime::Result<Frame> frame = co_await ReadFrame(*node->end, HardMaxPayload, established);
    if (!frame) co_return;
    if (frame->Type == Type::Ready) established = true;
    node->got.push_back(std::move(*frame));
  }
}

asio::awaitable<void> writeWire(std::shared_ptr<runtime::Conn> end, std::shared_ptr<crypto::Bytes> wire) {
  (void)co_await writeAll(*end, *wire);
}

void sendAll(runtime::Runtime& rt, const std::shared_ptr<Node>& node, const std::vector<Frame>& frames) {
  auto wire = std::make_shared<crypto::Bytes>();
  for (const Frame& frame : frames) (void)AppendFrame(*wire, frame);
  rt.spawn(writeWire(node->end, std::move(wire)));
}

asio::awaitable<void> establish(runtime::Runtime& rt, std::shared_ptr<runtime::Conn> carrier,
                                std::shared_ptr<std::shared_ptr<Session>> out) {
  // A named value moved in: a temporary handed straight to the coroutine's by-value
  // parameter was freed twice when built with GCC 12.
  Options options;
  auto made = co_await newSession(rt, runtime::CancelToken::background(), std::move(carrier), std::move(options));
  if (made) *out = *made;
}

asio::awaitable<void> dial(std::shared_ptr<Session> session, std::shared_ptr<std::vector<std::shared_ptr<Flow>>> opened) {
  auto flow = co_await session->DialContext(runtime::CancelToken::background(), "tcp", "10.0.0.1:80");
  if (flow) opened->push_back(*flow);
}

void ConcurrentOpens(benchmark::State& state) {
  const auto opens = static_cast<std::size_t>(state.range(0));
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  runtime::PipeEnds pipe = runtime::makePipe(rt);
  auto node = std::make_shared<Node>();
  node->end = pipe.second;
  rt.spawn(collect(node));
  auto made = std::make_shared<std::shared_ptr<Session>>();
  rt.spawn(establish(rt, pipe.first, made));
  clock.runUntilIdle();
  Limits selection = DefaultLimits();
  selection.RequiredFeatures.clear();
  selection.SessionID = "00112233445566778899aabbccddeeff";
  const std::string document = selection.marshalJSON();
  node->got.clear();
  sendAll(rt, node, {Frame{Type::Settings, 0, 0, PayloadBuffer::copyOf(crypto::asBytes(document))}});
  clock.runUntilIdle();
  if (!*made) {
    state.SkipWithError("no session");
    return;
  }
  std::shared_ptr<Session> session = *made;
  std::uint64_t wakeups = 0;
  std::size_t done = 0;
  for (auto _ : state) {
    auto opened = std::make_shared<std::vector<std::shared_ptr<Flow>>>();
    for (std::size_t i = 0; i < opens; ++i) rt.spawn(dial(session, opened));
    clock.runUntilIdle();
    std::vector<Frame> answers;
    for (const Frame& f : node->got) {
      if (f.Type == Type::OpenTCP) answers.push_back(Frame{Type::OpenOK, 0, f.FlowID, PayloadBuffer::copyOf(kBound)});
    }
    node->got.clear();
    // The node's answers come apart, as its connects complete one by one.
    for (Frame& answer : answers) {
      sendAll(rt, node, {std::move(answer)});
      clock.runUntilIdle();
    }

    state.PauseTiming();
    done += opened->size();
    for (const auto& flow : *opened) wakeups += flow->wakeCount();
    // The flows end: each Reset is answered with the node's Close, which takes it out of
    // the table.
    for (const auto& flow : *opened) flow->close();
    clock.runUntilIdle();
    std::vector<Frame> closes;
    for (const Frame& f : node->got) {
      if (f.Type == Type::Reset) closes.push_back(Frame{Type::Close, 0, f.FlowID, PayloadBuffer()});
    }
    node->got.clear();
    sendAll(rt, node, closes);
    clock.runUntilIdle();
    node->got.clear();
    if (opened->size() != opens) {
      state.SkipWithError("an open did not complete");
      break;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(done));
  state.counters["wakeups_per_open"] = done == 0 ? 0.0 : static_cast<double>(wakeups) / static_cast<double>(done);
  session->Close();
  clock.runUntilIdle();
}
BENCHMARK(ConcurrentOpens)->Arg(1)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvel::core::draxo
