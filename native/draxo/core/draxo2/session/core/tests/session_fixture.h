#pragma once

// A protocol 2 session under test on virtual time, its carriers in-memory pipes, with a
// scripted node at the far end of each pipe: the test reads the frames the session writes
// and writes frames of its own with the wire package.
//
//   class MyTest : public draxo2::testing::SessionFixture {};
//   TEST_F(MyTest, Something) {
//     start(2);                               // a session with two regular carriers
//     auto st = addStream(1);                 // a data stream, entered in the table
//     peer(0).sendChunk(1, 0, 1, bytes);      // the node sends a chunk on carrier 0
//     idle();                                 // everything ready runs
//     auto acks = peer(0).takeAll(frameType::fAck);
//   }

#include <gtest/gtest.h>

#include <asio/awaitable.hpp>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/crypto/big_endian.h"
#include "lib/crypto/bytes.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn_errors.h"
#include "lib/runtime/conn_io.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/runtime/wake_signal.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/core/draxo2/control/ctrl_msg.h"
#include "native/draxo/core/draxo2/handshake/limits.h"
#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/session/stream2.h"
#include "native/draxo/core/draxo2/wire/ack.h"
#include "native/draxo/core/draxo2/wire/frame2.h"

namespace korvel::core::draxo2::testing {

using namespace std::chrono_literals;

// The session id of every fixture session; its first four bytes print as "0badcafe".
inline constexpr sessionID fixtureSessionID = {0x0b, 0xad, 0xca, 0xfe, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The limits a node selects for the fixture: the client defaults, with credit flow control
// when asked.
inline Limits fixtureLimits(bool credit = false) {
  Limits l;
  l.Features = {"m4", "dgram-dup", "resume"};
  if (credit) l.Features.push_back("credit");
  l.MaxChunk = 16384;
  l.MaxDatagram = 65507;
  l.StreamWindow = 4194304;
  l.ConnectionWindow = 8388608;
  l.MaxFlows = 8192;
  l.UDPIdle = 60s;
  l.IdleProbe = 15s;
  return l;
}

// A frame body from its parts, big-endian.
inline void putU16(crypto::Bytes& b, std::uint16_t v) {
  b.resize(b.size() + 2);
  crypto::storeBe16(b.data() + b.size() - 2, v);
}
inline void putU32(crypto::Bytes& b, std::uint32_t v) {
  b.resize(b.size() + 4);
  crypto::storeBe32(b.data() + b.size() - 4, v);
}
inline void putU64(crypto::Bytes& b, std::uint64_t v) {
  b.resize(b.size() + 8);
  crypto::storeBe64(b.data() + b.size() - 8, v);
}

// The node's end of one carrier. Every frame the session writes on it is collected in
// order (unless reading is held: then the session's writes wait in the pipe); what the
// test sends is written in the order it is sent.
class scriptedPeer {
 public:
  scriptedPeer(runtime::Runtime& rt, std::shared_ptr<runtime::Conn> end) : _rt(rt), _state(std::make_shared<State>()) {
    _state->end = std::move(end);
    rt.spawn(readLoop(_state));
  }

  // Frames received and not yet taken, oldest first.
  std::deque<readFrameResult>& got() { return _state->frames; }
  // The reader ended (the session closed the carrier, or a frame was malformed).
  bool ended() const { return _state->ended; }
  const runtime::Error& endError() const { return _state->endError; }

  // Stops and resumes reading (a node that reads nothing stalls the carrier's writer).
  void hold() { _state->held = true; }
  void resume() {
    _state->held = false;
    _state->resume.post();
  }

  // Writes raw bytes (any framing, or none).
  void sendRaw(crypto::Bytes wire) { queueWrite(std::move(wire)); }
  // Writes one frame with the given body.
  void send(frameType t, crypto::ByteView body) {
    crypto::Bytes wire;
    appendFrame(wire, t, body);
    queueWrite(std::move(wire));
  }
  void sendChunk(std::uint32_t stream, std::uint32_t seq, std::uint32_t gen, crypto::ByteView data) {
    crypto::Bytes wire;
    append3(wire, frameType::fChunk, stream, seq, gen, data);
    queueWrite(std::move(wire));
  }
  // fAck, or fAck2 when a.credit is set.
  void sendAck(const ackFrame& a) {
    send(a.credit ? frameType::fAck2 : frameType::fAck, a.credit ? encodeAck2(a) : encodeAck(a));
  }
  void sendFin(std::uint32_t stream, std::uint32_t final) {
    crypto::Bytes b;
    putU32(b, stream);
    putU32(b, final);
    send(frameType::fFin, b);
  }
  void sendProbe(std::uint32_t seq, std::uint64_t sentUnixNs) {
    crypto::Bytes b;
    putU32(b, seq);
    putU64(b, sentUnixNs);
    send(frameType::fProbe, b);
  }
  // The echo of one of the session's probes: sequence and its send time.
  void sendProbeAck(std::uint32_t seq, std::uint64_t sentUnixNs) {
    crypto::Bytes b;
    putU32(b, seq);
    putU64(b, sentUnixNs);
    send(frameType::fProbeAck, b);
  }
  void sendResume(std::uint32_t stream, std::uint32_t gen, std::uint32_t nextSend, std::uint32_t nextExpected) {
    crypto::Bytes b;
    putU32(b, stream);
    putU32(b, gen);
    putU32(b, nextSend);
    putU32(b, nextExpected);
    send(frameType::fResume, b);
  }
  void sendBye() {
    const std::uint8_t b[2] = {0, 0};
    send(frameType::fBye, b);
  }
  void sendSessionError(std::uint16_t code) {
    crypto::Bytes b;
    putU16(b, code);
    send(frameType::fSessionError, b);
  }
  void sendCreditProbe(std::uint32_t stream) {
    crypto::Bytes b;
    putU32(b, stream);
    send(frameType::fCreditProbe, b);
  }
  void close() { _state->end->close(); }

  // Takes the oldest received frame; fails the test when there is none.
  std::optional<readFrameResult> take() {
    if (_state->frames.empty()) {
      ADD_FAILURE() << "the peer received no frame";
      return std::nullopt;
    }
    readFrameResult f = std::move(_state->frames.front());
    _state->frames.pop_front();
    return f;
  }
  // Takes every received frame of one type, oldest first.
  std::vector<readFrameResult> takeAll(frameType t) {
    std::vector<readFrameResult> out;
    for (auto it = _state->frames.begin(); it != _state->frames.end();) {
      if (it->type == t) {
        out.push_back(std::move(*it));
        it = _state->frames.erase(it);
      } else {
        ++it;
      }
    }
    return out;
  }
  std::size_t count(frameType t) const {
    std::size_t n = 0;
    for (const auto& f : _state->frames) n += f.type == t ? 1 : 0;
    return n;
  }
  // The control messages in the received chunks of stream 0, in sequence order, taking
  // those chunks. Assumes the messages do not span chunks that have not arrived yet.
  std::vector<ctrlMsg> takeCtrl() {
    std::vector<ctrlMsg> out;
    for (auto& f : takeAll(frameType::fChunk)) {
      if (u32(f.body, 0) != 0) {
        _state->frames.push_back(std::move(f));
        continue;
      }
      _state->ctrlBytes.insert(_state->ctrlBytes.end(), f.body.begin() + chunkFields, f.body.end());
    }
    auto& b = _state->ctrlBytes;
    while (b.size() >= ctrlHeader) {
      const std::size_t n = crypto::loadBe16(b.data() + 2);
      if (b.size() < ctrlHeader + n) break;
      ctrlMsg m;
      m.t = static_cast<ctrlType>(b[0]);
      m.flow = u32(b, 4);
      m.payload.assign(b.begin() + ctrlHeader, b.begin() + static_cast<std::ptrdiff_t>(ctrlHeader + n));
      b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(ctrlHeader + n));
      out.push_back(std::move(m));
    }
    return out;
  }

 private:
  struct State {
    std::shared_ptr<runtime::Conn> end;
    std::deque<readFrameResult> frames;
    bool held = false;
    runtime::WakeSignal resume;
    bool ended = false;
    runtime::Error endError;
    crypto::Bytes ctrlBytes;
    // Writes go one at a time in the order sent.
    std::deque<crypto::Bytes> outbox;
    bool writing = false;
  };

  void queueWrite(crypto::Bytes wire) {
    _state->outbox.push_back(std::move(wire));
    if (!_state->writing) {
      _state->writing = true;
      _rt.spawn(writeLoop(_state));
    }
  }

  static asio::awaitable<void> readLoop(std::shared_ptr<State> state) {
    std::array<std::uint8_t, headerSize> hdr{};
    for (;;) {
      while (state->held) co_await state->resume.wait();
      auto frame = co_await readFrame(*state->end, hdr, true);
      if (!frame) {
        state->ended = true;
        state->endError = frame.error();
        co_return;
      }
      state->frames.push_back(std::move(*frame));
    }
  }
  static asio::awaitable<void> writeLoop(std::shared_ptr<State> state) {
    while (!state->outbox.empty()) {
      crypto::Bytes wire = std::move(state->outbox.front());
      state->outbox.pop_front();
      auto err = co_await runtime::writeFull(*state->end, std::as_bytes(std::span(wire)));
      if (err) {
        state->outbox.clear();
        break;
      }
    }
    state->writing = false;
  }

  runtime::Runtime& _rt;
  std::shared_ptr<State> _state;
};

// A session on virtual time. start() makes it with the fixture's limits and
// configuration (edit `lim` and `cfg` first); the log lines it writes are kept in `logs`.
class SessionFixture : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  runtime::WithCancel parent = runtime::CancelToken::background().withCancel();
  Limits lim = fixtureLimits();
  Config cfg;
  sessionRef session;
  std::vector<std::unique_ptr<scriptedPeer>> peers;
  std::vector<carrierRef> cars;
  std::shared_ptr<std::vector<std::string>> logs = std::make_shared<std::vector<std::string>>();

  void TearDown() override {
    if (session) session->fail(runtime::closedError());
    parent.cancel();
    idle();
    peers.clear();
    cars.clear();
    session.reset();
    idle();
  }

  // Ends the session and forgets it, its carriers and its log lines, so a table-driven
  // test can start() a fresh one (with the same lim and cfg) for its next case.
  void restart() {
    TearDown();
    logs->clear();
    parent = runtime::CancelToken::background().withCancel();
  }

  // Makes the session with `regular` regular carriers (and none when 0).
  void start(int regular = 1) {
    if (!cfg.Logf) {
      auto sink = logs;
      cfg.Logf = [sink](const std::string& line) { sink->push_back(line); };
    }
    session = Session::newSession(rt, parent.token, fixtureSessionID, 1, lim, cfg);
    for (int i = 0; i < regular; ++i) addCarrier(false);
    idle();
  }
  // Joins one more carrier; answers its index in `peers` and `cars`.
  std::size_t addCarrier(bool standby) {
    auto pipe = runtime::makePipe(rt);
    auto c = session->addCarrierRole(pipe.first, "c" + std::to_string(cars.size() + 1), standby);
    EXPECT_TRUE(c.ok()) << c.error();
    cars.push_back(c.ok() ? *c : nullptr);
    peers.push_back(std::make_unique<scriptedPeer>(rt, pipe.second));
    return cars.size() - 1;
  }
  scriptedPeer& peer(std::size_t i) { return *peers.at(i); }
  carrierRef car(std::size_t i) { return cars.at(i); }

  // Runs everything ready without moving time; then moves time on, stopping at every
  // wake-up on the way.
  void idle() { clock.runUntilIdle(); }
  void advance(time::Duration d) { clock.advance(d); }

  // The node writes one control message on stream 0 through carrier `i`, as a chunk of
  // its own (the node's chunk sequences of stream 0 are counted here, across carriers).
  void nodeCtrl(std::size_t i, const ctrlMsg& m) {
    crypto::Bytes b;
    appendCtrl(b, m);
    peer(i).sendChunk(0, nodeCtrlSeq++, 1, b);
  }
  std::uint32_t nodeCtrlSeq = 0;

  // A data stream with the given id, entered in the session's table as an open flow.
  streamRef addStream(std::uint32_t id) {
    auto st = newStream(session, id);
    std::lock_guard lock(session->mu);
    session->streams[id] = st;
    return st;
  }
  // Runs fn with the session mutex held.
  template <class F>
  auto locked(F&& fn) {
    std::lock_guard lock(session->mu);
    return fn();
  }
  // The session clock's wall time now, in Unix nanoseconds (what probes carry).
  std::int64_t nowNs() const { return clock.wallNow().time_since_epoch().count(); }

  // True when a log line contains `part`.
  bool logged(std::string_view part) const {
    for (const auto& line : *logs) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

}  // namespace korvel::core::draxo2::testing
