#pragma once

// A node scripted frame by frame over an in-memory pipe, on virtual time: the session under
// test runs on one end, the test reads and writes frames on the other.

#include <gtest/gtest.h>

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib/crypto/bytes.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/conn_io.h"
#include "lib/runtime/conn_wrapper.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/runtime/wake_signal.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/core/carrier/carrier_abilities.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/session/flow.h"
#include "native/draxo/core/wire/frame.h"
#include "native/draxo/core/wire/negotiation.h"
#include "native/draxo/core/session/session.h"
#include "native/draxo/core/wire/strict_json.h"

namespace korvel::core::draxo::testing {

using namespace std::chrono_literals;

inline const std::string kSessionId = "00112233445566778899aabbccddeeff";
// 1.2.3.4:22 in the endpoint's binary form.
inline const crypto::Bytes kBoundEndpoint = {0x01, 0x01, 0x02, 0x03, 0x04, 0x00, 0x16};

inline Frame makeFrame(Type type, std::uint64_t flowId, crypto::ByteView payload = {}) {
  return Frame{type, 0, flowId, PayloadBuffer::copyOf(payload)};
}
inline Frame counterFrame(Type type, std::uint64_t flowId, std::uint64_t value) {
  return makeFrame(type, flowId, counterPayload(value));
}
inline Frame codeFrame(Type type, std::uint64_t flowId, Code code) { return makeFrame(type, flowId, codePayload(code)); }
inline Frame goAwayFrame(Code code, std::uint32_t delayMs) {
  const auto c = codePayload(code);
  const crypto::Bytes payload = {c[0],
                                 c[1],
                                 static_cast<std::uint8_t>(delayMs >> 24),
                                 static_cast<std::uint8_t>(delayMs >> 16),
                                 static_cast<std::uint8_t>(delayMs >> 8),
                                 static_cast<std::uint8_t>(delayMs)};
  return makeFrame(Type::GoAway, 0, payload);
}
inline Frame dataFrame(Type type, std::uint64_t flowId, std::size_t size, std::uint8_t fill = 0x5a) {
  return makeFrame(type, flowId, crypto::Bytes(size, fill));
}

// The selection a node makes for the default offer, when it caps the connection window
// and a flow's largest window at 8 MiB: windows that stay put (the session's own window is
// the whole connection window, so there is nothing to grow into), which the credit tests
// count with.
inline constexpr std::uint32_t kCappedWindow = 8388608;
inline Limits nodeSelection() {
  Limits l = DefaultLimits();
  l.RequiredFeatures.clear();
  l.SessionID = kSessionId;
  l.ConnectionWindow = kCappedWindow;
  l.MaxStreamWindow = kCappedWindow;
  return l;
}

inline std::optional<Code> codeOfError(const runtime::Error& err) { return codeOf(err); }

// The node's end of the carrier: every frame the session writes is collected in `got`
// unless reading is held (then the session's writes stay blocked in the pipe).
class ScriptedNode {
 public:
  ScriptedNode(runtime::Runtime& rt, std::shared_ptr<runtime::Conn> end) : _rt(rt), _state(std::make_shared<State>()) {
    _state->end = std::move(end);
    rt.spawn(readLoop(_state));
  }

  // Frames received and not yet taken, oldest first.
  std::deque<Frame>& got() { return _state->frames; }
  bool ended() const { return _state->ended; }
  const runtime::Error& endError() const { return _state->endError; }

  void hold() { _state->held = true; }
  void resume() {
    _state->held = false;
    _state->resume.post();
  }

  // Starts over on a new carrier end, forgetting what the old one received.
  void reconnect(std::shared_ptr<runtime::Conn> end) {
    _state = std::make_shared<State>();
    _state->end = std::move(end);
    _rt.spawn(readLoop(_state));
  }

  void send(Frame frame) { _rt.spawn(writeOne(_state->end, std::move(frame))); }
  // Frames laid out back to back and written in one go, as a node flooding the carrier.
  void sendBurst(const std::vector<Frame>& frames) {
    auto wire = std::make_shared<crypto::Bytes>();
    for (const Frame& frame : frames) EXPECT_FALSE(AppendFrame(*wire, frame));
    _rt.spawn(writeBytes(_state->end, std::move(wire)));
  }
  // Takes exactly `size` bytes of what the session writes, bypassing the frame reader
  // (hold() first, so that it does not read them too): a node reading slowly.
  void drain(std::size_t size) { _rt.spawn(readBytes(_state->end, size)); }
  void close() { _state->end->close(); }

  // Takes the oldest received frame; fails the test when there is none.
  std::optional<Frame> take() {
    if (_state->frames.empty()) {
      ADD_FAILURE() << "the node received no frame";
      return std::nullopt;
    }
    Frame f = std::move(_state->frames.front());
    _state->frames.pop_front();
    return f;
  }
  // Drops everything received so far of the given types (credit grants, pings).
  std::vector<Frame> takeAll(Type type) {
    std::vector<Frame> out;
    for (auto it = _state->frames.begin(); it != _state->frames.end();) {
      if (it->Type == type) {
        out.push_back(std::move(*it));
        it = _state->frames.erase(it);
      } else {
        ++it;
      }
    }
    return out;
  }

 private:
  struct State {
    std::shared_ptr<runtime::Conn> end;
    std::deque<Frame> frames;
    bool held = false;
    runtime::WakeSignal resume;
    bool ended = false;
    runtime::Error endError;
    bool established = false;
  };

  static asio::awaitable<void> readLoop(std::shared_ptr<State> state) {
    for (;;) {
      while (state->held) {
        const runtime::CancelToken never;
        co_await state->resume.wait(never);
      }
      runtime::Result<Frame> frame = co_await ReadFrame(*state->end, HardMaxPayload, state->established);
      if (!frame) {
        state->ended = true;
        state->endError = frame.error();
        co_return;
      }
      if (frame->Type == Type::Ready) state->established = true;
      state->frames.push_back(std::move(*frame));
    }
  }
  static asio::awaitable<void> writeOne(std::shared_ptr<runtime::Conn> end, Frame frame) {
    (void)co_await WriteFrame(*end, frame);
  }
  static asio::awaitable<void> writeBytes(std::shared_ptr<runtime::Conn> end, std::shared_ptr<crypto::Bytes> wire) {
    (void)co_await writeAll(*end, *wire);
  }
  static asio::awaitable<void> readBytes(std::shared_ptr<runtime::Conn> end, std::size_t size) {
    crypto::Bytes sink(size);
    (void)co_await readFull(*end, sink);
  }

  runtime::Runtime& _rt;
  std::shared_ptr<State> _state;
};

// A carrier that takes its writes in parts and counts the bytes it has taken, part by part,
// as an SSH channel counts them packet by packet: the session hands it each batch whole.
class CountingCarrier final : public runtime::ConnWrapper, public GatherWriter, public WriteProgress {
 public:
  using ConnWrapper::ConnWrapper;

  asio::awaitable<runtime::IoResult> writeGather(std::span<const std::span<const std::byte>> parts) override {
    std::size_t size = 0;
    for (const auto& part : parts) {
      const runtime::Error failed = co_await runtime::writeFull(*inner(), part);
      if (failed) co_return runtime::IoResult{size, failed};
      size += part.size();
      taken += part.size();
    }
    steps.push_back(size);
    co_return runtime::IoResult{size, {}};
  }
  std::uint64_t bytesTaken() const override { return taken; }

  // Bytes of each gathered write, in order, and of all of them as taken so far.
  std::vector<std::size_t> steps;
  std::uint64_t taken = 0;

 protected:
  void* ownCapability(const std::type_info& type) override {
    return runtime::detail::offerCapability<GatherWriter, WriteProgress>(this, type);
  }
};

// One session under test over a pipe, on virtual time.
class SessionFixture : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  runtime::PipeEnds pipe = runtime::makePipe(rt);
  ScriptedNode node{rt, pipe.second};
  runtime::WithCancel parent = runtime::CancelToken::background().withCancel();
  std::shared_ptr<Session> session;
  Limits offered;
  // The session's carrier when set (a wrapper of the pipe's end, say), else the pipe's end.
  std::shared_ptr<runtime::Conn> carrier;
  // Makes the session's carrier one that counts what it takes, over the pipe's end.
  std::shared_ptr<CountingCarrier> useCountingCarrier() {
    auto counting = std::make_shared<CountingCarrier>(pipe.first);
    carrier = counting;
    return counting;
  }

  void TearDown() override {
    if (session) session->Close();
    parent.cancel();
    clock.runUntilIdle();
  }

  void idle() { clock.runUntilIdle(); }

  // Ends the session and gives the next one a fresh carrier.
  void freshCarrier() {
    if (session) session->Close();
    idle();
    session.reset();
    pipe = runtime::makePipe(rt);
    node.reconnect(pipe.second);
  }

  // Starts newSession and answers its Hello; the outcome is ready once the node has sent
  // its first frame (see answer()).
  runtime::testing::Outcome<runtime::Result<std::shared_ptr<Session>>> begin(Options options = {}) {
    auto outcome =
        runtime::testing::start(rt, newSession(rt, parent.token, carrier ? carrier : pipe.first, std::move(options)));
    idle();
    if (auto hello = node.take()) {
      EXPECT_EQ(hello->Type, Type::Hello);
      EXPECT_FALSE(StrictJSON(hello->Payload.view(), offered));
    }
    return outcome;
  }

  // A session established with the node's selection edited by `edit`.
  std::shared_ptr<Session> establish(Options options = {}, const std::function<void(Limits&)>& edit = {}) {
    auto outcome = begin(std::move(options));
    Limits selection = nodeSelection();
    if (edit) edit(selection);
    const std::string document = selection.marshalJSON();
    node.send(makeFrame(Type::Settings, 0, crypto::asBytes(document)));
    idle();
    if (auto ready = node.take()) {
      EXPECT_EQ(ready->Type, Type::Ready);
    }
    EXPECT_TRUE(outcome.ready());
    auto result = outcome.value();
    if (!result || !*result) {
      ADD_FAILURE() << "no session: " << (result ? result->error() : runtime::Error());
      return nullptr;
    }
    session = **result;
    return session;
  }

  // Opens a flow and answers it with OpenOK.
  std::shared_ptr<Flow> open(const std::string& network = "tcp", const std::string& address = "10.0.0.1:80") {
    auto dial = runtime::testing::start(rt, session->DialContext(runtime::CancelToken::background(), network, address));
    idle();
    std::optional<Frame> request;
    for (auto& f : node.got()) {
      if (f.Type == Type::OpenTCP || f.Type == Type::OpenUDP) request = std::move(f);
    }
    std::erase_if(node.got(), [](const Frame& f) { return f.Type == Type::OpenTCP || f.Type == Type::OpenUDP; });
    EXPECT_TRUE(request) << "no open frame";
    if (!request) return nullptr;
    node.send(makeFrame(Type::OpenOK, request->FlowID, kBoundEndpoint));
    idle();
    auto result = dial.value();
    if (!result || !*result) {
      ADD_FAILURE() << "no flow: " << (result ? result->error() : runtime::Error());
      return nullptr;
    }
    return **result;
  }

  template <class T>
  runtime::testing::Outcome<T> run(asio::awaitable<T> task) {
    auto outcome = runtime::testing::start(rt, std::move(task));
    idle();
    return outcome;
  }
};

inline std::string textOf(crypto::ByteView bytes) { return std::string(bytes.begin(), bytes.end()); }

inline asio::awaitable<runtime::IoResult> writeText(std::shared_ptr<Flow> flow, std::string text) {
  std::vector<std::byte> bytes(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<std::byte>(text[i]);
  co_return co_await flow->write(bytes);
}

inline asio::awaitable<runtime::IoResult> writeSize(std::shared_ptr<Flow> flow, std::size_t size) {
  std::vector<std::byte> bytes(size, std::byte{0x33});
  co_return co_await flow->write(bytes);
}

struct ReadText {
  runtime::IoResult result;
  std::string text;
};

inline asio::awaitable<ReadText> readText(std::shared_ptr<Flow> flow, std::size_t size) {
  std::vector<std::byte> buffer(size);
  runtime::IoResult result = co_await flow->read(buffer);
  std::string text(result.bytes, '\0');
  for (std::size_t i = 0; i < result.bytes; ++i) text[i] = static_cast<char>(buffer[i]);
  co_return ReadText{result, text};
}

// Reads until end of stream or an error, answering everything read and the final error.
inline asio::awaitable<ReadText> readToEnd(std::shared_ptr<Flow> flow) {
  ReadText all;
  std::vector<std::byte> buffer(4096);
  for (;;) {
    runtime::IoResult result = co_await flow->read(buffer);
    for (std::size_t i = 0; i < result.bytes; ++i) all.text.push_back(static_cast<char>(buffer[i]));
    all.result.bytes += result.bytes;
    if (result.error) {
      all.result.error = result.error;
      co_return all;
    }
  }
}

inline asio::awaitable<runtime::Error> closeWrite(std::shared_ptr<Flow> flow) { co_return co_await flow->CloseWrite(); }

}  // namespace korvel::core::draxo::testing
