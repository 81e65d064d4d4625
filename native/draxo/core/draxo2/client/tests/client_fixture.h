#pragma once

// A protocol 2 client under test on virtual time: its carrier dialer hands out one end of
// an in-memory pipe per dial (or fails, or waits first, as the test's plan says), and a
// scripted node plays the far end of each: it answers the carrier handshake, authorises a
// founded session, echoes probes and acknowledges chunks, or stays mute, refuses or closes.
//
//   class MyTest : public draxo2::testing::ClientFixture {};
//   TEST_F(MyTest, Something) {
//     plan = [](int slot, int n) { return dialPlan{}; };   // every dial succeeds
//     auto out = dial(config(2));
//     idle();
//     ASSERT_TRUE(out.ready());
//   }

#include <gtest/gtest.h>

#include <asio/awaitable.hpp>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/crypto/bytes.h"
#include "lib/json/json.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/conn_io.h"
#include "lib/runtime/conn_wrapper.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/runtime/timer.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/core/draxo2/client/client2.h"
#include "native/draxo/core/draxo2/control/ctrl_msg.h"
#include "native/draxo/core/draxo2/handshake/features.h"
#include "native/draxo/core/draxo2/wire/ack.h"
#include "native/draxo/core/draxo2/wire/frame2.h"

namespace korvel::core::draxo2::testing {

using namespace std::chrono_literals;

// What the node does on one carrier.
struct nodeAnswer {
  enum Kind { accept, sessionError, silent, closeAtOnce };
  Kind kind = accept;
  std::uint16_t code = 0;       // for sessionError
  bool authorize = true;        // a founding carrier: authorise the session
  std::uint32_t streamWindow = 0;  // the settings' stream window; 0: the offer's
};

// How the dialer answers one dial.
struct dialPlan {
  time::Duration delay{};  // virtual time before it answers
  bool deaf = false;       // the wait before answering ignores the dial's token
  runtime::Error err;      // the dial fails with this
  nodeAnswer node;
  std::string name = "v4";
};

// The node's side of one carrier, and what it has seen.
struct nodeCarrier {
  int slot = 0;
  int n = 0;  // the dial's number, from 0
  std::shared_ptr<runtime::Conn> end;
  json::Json hello;  // what the client offered
  bool ready = false;    // the handshake completed
  bool mute = false;     // neither echo probes nor acknowledge chunks
  bool ended = false;    // the client closed its end
  int marks = 0;         // the client's stall reports on its end of this carrier
  std::vector<frameType> frames;
  std::vector<ctrlType> ctrl;  // control messages on stream 0, in the order read
  std::map<std::uint32_t, std::uint32_t> next;  // next chunk sequence per stream
  crypto::Bytes ctrlBytes;

  std::string sessionID() const { return hello.value("session_id", std::string()); }
  std::uint32_t seq() const { return hello.value("carrier_seq", 0u); }
  bool join() const { return hello.value("join", false); }
  std::size_t count(frameType t) const {
    std::size_t k = 0;
    for (frameType f : frames) k += f == t ? 1 : 0;
    return k;
  }
  bool sawCtrl(ctrlType t) const {
    for (ctrlType c : ctrl) {
      if (c == t) return true;
    }
    return false;
  }
};

// The client's end of a carrier, taking stall reports as the host's carrier connections do.
class markedConn final : public runtime::ConnWrapper, public runtime::StallMarker {
 public:
  markedConn(std::shared_ptr<runtime::Conn> inner, std::shared_ptr<nodeCarrier> nc)
      : ConnWrapper(std::move(inner)), _nc(std::move(nc)) {}
  void markStalled() override { ++_nc->marks; }

 protected:
  void* ownCapability(const std::type_info& type) override {
    return runtime::detail::offerCapability<runtime::StallMarker>(this, type);
  }

 private:
  std::shared_ptr<nodeCarrier> _nc;
};

struct dialerState {
  explicit dialerState(runtime::Runtime& r) : rt(r) {}
  runtime::Runtime& rt;
  std::function<dialPlan(int slot, int n)> plan;
  struct record {
    int slot = 0;
    time::MonoTime at{};
  };
  std::vector<record> dials;
  std::vector<std::shared_ptr<nodeCarrier>> carriers;
};

inline asio::awaitable<runtime::Error> writeOne(runtime::Conn& c, frameType t, crypto::ByteView body) {
  crypto::Bytes wire;
  appendFrame(wire, t, body);
  co_return co_await runtime::writeFull(c, std::as_bytes(std::span(wire)));
}

inline crypto::Bytes bytesOf(std::string_view s) { return crypto::Bytes(s.begin(), s.end()); }

// The settings a node answers `h` with: the offer as it stands, without credit (so plain
// acknowledgements do), and the flows the offer asks for.
inline json::Json nodeSettings(const json::Json& h, int carrierID, const nodeAnswer& a) {
  json::Json features = json::Json::array();
  std::vector<std::string> offered;
  for (const auto& f : h.value("features", json::Json::array())) {
    const std::string name = f.get<std::string>();
    offered.push_back(name);
    if (name != "credit" && name.rfind("flows-", 0) != 0) features.push_back(name);
  }
  json::Json s = json::Json::object();
  s["protocol"] = "korvel-draxo";
  s["major"] = 2;
  s["minor"] = 0;
  s["session_state"] = h.value("join", false) ? "joined" : "new";
  s["session_id"] = h.value("session_id", std::string());
  s["generation"] = h.value("generation", 0u);
  s["carrier_id"] = carrierID;
  s["features"] = features;
  s["max_chunk"] = h.value("max_chunk", 0u);
  s["max_datagram"] = h.value("max_datagram", 0u);
  s["stream_window"] = a.streamWindow ? a.streamWindow : h.value("stream_window", 0u);
  s["connection_window"] = h.value("connection_window", 0u);
  s["max_flows"] = flowsWanted(h.value("max_flows", 0u), offered);
  s["udp_idle_ms"] = 60000;
  s["idle_probe_ms"] = 15000;
  s["session_grace_ms"] = 30000;
  return s;
}

// The node: the handshake, then probes echoed and chunks acknowledged until the end.
inline asio::awaitable<void> nodeSide(std::shared_ptr<nodeCarrier> nc, nodeAnswer a) {
  std::array<std::uint8_t, headerSize> hdr{};
  auto f = co_await readFrame(*nc->end, hdr, false);
  if (!f || f->type != frameType::fHello) co_return;
  auto doc = json::parse(std::string_view(reinterpret_cast<const char*>(f->body.data()), f->body.size()));
  if (!doc) co_return;
  nc->hello = *doc;
  switch (a.kind) {
    case nodeAnswer::silent:
      co_return;
    case nodeAnswer::closeAtOnce:
      nc->end->close();
      co_return;
    case nodeAnswer::sessionError: {
      const std::uint8_t b[2] = {static_cast<std::uint8_t>(a.code >> 8), static_cast<std::uint8_t>(a.code)};
      (void)co_await writeOne(*nc->end, frameType::fSessionError, b);
      co_return;
    }
    case nodeAnswer::accept:
      break;
  }
  const std::string s =
      json::writeCompact(nodeSettings(nc->hello, nc->n + 1, a), json::Utf8Policy::RefuseInvalid).value();
  if (co_await writeOne(*nc->end, frameType::fSettings, crypto::asBytes(s))) co_return;
  auto ready = co_await readFrame(*nc->end, hdr, false);
  if (!ready || ready->type != frameType::fReady) co_return;
  nc->ready = true;
  std::uint32_t nodeCtrlSeq = 0;
  if (!nc->join() && a.authorize) {
    crypto::Bytes m;
    appendCtrl(m, ctrlMsg{ctrlType::cAuthorized, 0, bytesOf(R"({"policy_generation":1,"lease_seconds":60})")});
    crypto::Bytes wire;
    append3(wire, frameType::fChunk, 0, nodeCtrlSeq++, 1, m);
    if (co_await runtime::writeFull(*nc->end, std::as_bytes(std::span(wire)))) co_return;
  }
  for (;;) {
    auto in = co_await readFrame(*nc->end, hdr, true);
    if (!in) {
      nc->ended = true;
      co_return;
    }
    nc->frames.push_back(in->type);
    if (nc->mute) continue;
    if (in->type == frameType::fProbe) {
      if (co_await writeOne(*nc->end, frameType::fProbeAck, in->body)) co_return;
    } else if (in->type == frameType::fChunk && in->body.size() >= chunkFields) {
      const std::uint32_t stream = u32(in->body, 0);
      const std::uint32_t seq = u32(in->body, 4);
      std::uint32_t& next = nc->next[stream];
      if (seq == next) {
        ++next;
        if (stream == 0) {
          nc->ctrlBytes.insert(nc->ctrlBytes.end(), in->body.begin() + chunkFields, in->body.end());
          auto& b = nc->ctrlBytes;
          while (b.size() >= ctrlHeader) {
            const std::size_t len = (std::size_t{b[2]} << 8) | b[3];
            if (b.size() < ctrlHeader + len) break;
            nc->ctrl.push_back(static_cast<ctrlType>(b[0]));
            b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(ctrlHeader + len));
          }
        }
      }
      const crypto::Bytes ack = encodeAck(ackFrame{stream, next, 1u << 20, {}, false, 0, 0});
      if (co_await writeOne(*nc->end, frameType::fAck, ack)) co_return;
    }
  }
}

inline asio::awaitable<preDial> fakeDial(std::shared_ptr<dialerState> st, runtime::CancelToken ctx, int slot) {
  const int n = static_cast<int>(st->dials.size());
  st->dials.push_back({slot, st->rt.now()});
  const dialPlan p = st->plan ? st->plan(slot, n) : dialPlan{};
  if (p.delay > time::Duration::zero()) {
    runtime::CancelToken wait = p.deaf ? runtime::CancelToken() : ctx;
    if (runtime::Error e = co_await runtime::sleepFor(st->rt, p.delay, wait)) co_return preDial{nullptr, p.name, e};
  }
  if (p.err) co_return preDial{nullptr, p.name, p.err};
  auto pipe = runtime::makePipe(st->rt);
  auto nc = std::make_shared<nodeCarrier>();
  nc->slot = slot;
  nc->n = n;
  nc->end = pipe.second;
  st->carriers.push_back(nc);
  st->rt.spawn(nodeSide(nc, p.node));
  co_return preDial{std::make_shared<markedConn>(pipe.first, nc), p.name, runtime::Error{}};
}

class ClientFixture : public ::testing::Test {
 protected:
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  std::shared_ptr<dialerState> node = std::make_shared<dialerState>(rt);
  std::function<dialPlan(int slot, int n)>& plan = node->plan;
  runtime::WithCancel caller = runtime::CancelToken::background().withCancel();
  std::shared_ptr<std::vector<std::string>> logs = std::make_shared<std::vector<std::string>>();
  clientRef client;

  void TearDown() override {
    if (client) client->session()->fail(runtime::Error{});
    caller.cancel();
    idle();
    for (auto& nc : node->carriers) nc->end->close();
    idle();
    client.reset();
    node->carriers.clear();
    idle();
  }

  // Ends the client and forgets it, so that a table-driven test can dial the next one.
  void fresh() {
    TearDown();
    caller = runtime::CancelToken::background().withCancel();
    node->dials.clear();
    logs->clear();
  }

  // A configuration with `carriers` slots, the fixture's dialer and log sink.
  ClientConfig config(int carriers) {
    ClientConfig cfg;
    cfg.Carriers = carriers;
    auto st = node;
    cfg.Dial = [st](runtime::CancelToken ctx, int slot) { return fakeDial(st, std::move(ctx), slot); };
    auto sink = logs;
    cfg.Session.Logf = [sink](const std::string& line) { sink->push_back(line); };
    return cfg;
  }

  runtime::testing::Outcome<runtime::Result<clientRef>> dial(ClientConfig cfg) {
    return runtime::testing::start(rt, Dial(rt, caller.token, std::move(cfg)));
  }
  // Dials and expects a client once everything ready has run.
  clientRef dialed(ClientConfig cfg) {
    auto out = dial(std::move(cfg));
    idle();
    EXPECT_TRUE(out.ready());
    if (!out.ready()) return nullptr;
    EXPECT_TRUE(out.value()->ok()) << out.value()->error();
    if (!out.value()->ok()) return nullptr;
    client = **out.value();
    return client;
  }

  void idle() { clock.runUntilIdle(); }
  void advance(time::Duration d) { clock.advance(d); }

  std::vector<std::shared_ptr<nodeCarrier>> carriersOf(int slot) const {
    std::vector<std::shared_ptr<nodeCarrier>> out;
    for (const auto& nc : node->carriers) {
      if (nc->slot == slot) out.push_back(nc);
    }
    return out;
  }
  std::size_t dialsOf(int slot) const {
    std::size_t k = 0;
    for (const auto& d : node->dials) k += d.slot == slot ? 1 : 0;
    return k;
  }
  bool logged(std::string_view part) const {
    for (const auto& line : *logs) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

}  // namespace korvel::core::draxo2::testing
