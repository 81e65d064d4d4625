#include "native/draxo/core/draxo2/handshake/client_handshake.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "native/draxo/core/draxo2/handshake/session_error.h"
#include "native/draxo/core/draxo2/handshake/tests/handshake_test_support.h"
#include "native/draxo/core/draxo2/wire/frame2.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"
#include "native/draxo/core/wire/fuzz/memory_carrier.h"

namespace korvel::core::draxo2 {
namespace {

using crypto::Bytes;
using draxo::fuzz::MemoryCarrier;
using draxo::fuzz::runToCompletion;
using testing::compact;
using testing::firstHello;
using testing::settingsFor;

Bytes frameOf(frameType t, std::string_view body) {
  Bytes out;
  return appendFrame(out, t, crypto::asBytes(body));
}

const Bytes kReadyFrame = [] {
  Bytes out = {0, 0, 0, 16, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (std::uint8_t b : {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee,
                         0xff}) {
    out.push_back(b);
  }
  return out;
}();

// The node's side: whatever it answers is waiting on the carrier; what the client writes
// is kept.
struct ScriptedNode {
  MemoryCarrier carrier;
  explicit ScriptedNode(Bytes answer) : carrier(std::move(answer)) {}
  runtime::Result<settings> handshake(hello h) { return runToCompletion(clientHandshake(carrier, std::move(h))); }
};

TEST(ClientHandshakeTest, SendsHelloReadsSettingsAndConfirms) {
  const hello h = firstHello();
  ScriptedNode node(frameOf(frameType::fSettings, compact(settingsFor(h))));
  auto s = node.handshake(h);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->SessionState, "new");
  EXPECT_EQ(s->CarrierID, 3u);
  EXPECT_EQ(s->Features, (std::vector<std::string>{"tcp", "credit"}));

  // Golden bytes: one fHello frame with the hello's JSON, then one fReady with the id.
  const std::string json = h.marshalJSON();
  Bytes expected = {0, 0, static_cast<std::uint8_t>(json.size() >> 8), static_cast<std::uint8_t>(json.size()),
                    0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  expected.insert(expected.end(), json.begin(), json.end());
  expected.insert(expected.end(), kReadyFrame.begin(), kReadyFrame.end());
  EXPECT_EQ(node.carrier.written(), expected);

  const Limits l = s->limits(h.RoutingRevision);
  EXPECT_EQ(l.Features, (std::vector<std::string>{"tcp", "credit"}));
  EXPECT_EQ(l.MaxChunk, 16384);
  EXPECT_EQ(l.MaxDatagram, 1350);
  EXPECT_EQ(l.StreamWindow, 1048576);
  EXPECT_EQ(l.ConnectionWindow, 4194304);
  EXPECT_EQ(l.MaxFlows, 1024);
  EXPECT_EQ(l.UDPIdle, std::chrono::seconds(60));
  EXPECT_EQ(l.IdleProbe, std::chrono::seconds(15));
  EXPECT_EQ(l.RoutingRevision, 7u);
  EXPECT_TRUE(l.has("credit"));
  EXPECT_FALSE(l.has("udp"));
  EXPECT_FALSE(l.has("Credit"));
}

TEST(ClientHandshakeTest, AJoiningCarrierIsAnsweredJoined) {
  hello h = firstHello();
  h.Join = true;
  h.CarrierSeq = 2;
  ScriptedNode node(frameOf(frameType::fSettings, compact(settingsFor(h))));
  auto s = node.handshake(h);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->SessionState, "joined");
}

TEST(ClientHandshakeTest, SessionErrorFromTheNode) {
  ScriptedNode node(frameOf(frameType::fSessionError, std::string("\x00\x40", 2)));
  auto s = node.handshake(firstHello());
  ASSERT_FALSE(s);
  const auto refusal = sessionErrorOf(s.error());
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->Code, CodeSessionUnknown);
  EXPECT_EQ(s.error().message(), "draxo2 session error 64");
  EXPECT_FALSE(node.carrier.written().empty());  // the hello went out; no fReady follows
  EXPECT_EQ(node.carrier.written()[4], 0x01);
}

TEST(ClientHandshakeTest, SettingsChecks) {
  enum Outcome { accepted, protocolError, mismatch };
  struct Case {
    const char* name;
    std::function<void(hello&, json::Json&)> change;
    Outcome outcome;
  };
  const std::vector<Case> cases = {
      {"joined to a first carrier", [](hello&, json::Json& s) { s["session_state"] = "joined"; }, mismatch},
      {"new to a joining carrier", [](hello& h, json::Json&) { h.Join = true; }, mismatch},
      {"other session id", [](hello&, json::Json& s) { s["session_id"] = std::string(32, 'a'); }, mismatch},
      {"other generation", [](hello&, json::Json& s) { s["generation"] = 2; }, mismatch},
      {"unknown session state", [](hello&, json::Json& s) { s["session_state"] = "old"; }, protocolError},
      {"feature not offered", [](hello&, json::Json& s) { s["features"].push_back("ipv6"); }, protocolError},
      {"fewer features", [](hello&, json::Json& s) { s["features"] = json::Json::array(); }, accepted},
      {"features null", [](hello&, json::Json& s) { s["features"] = nullptr; }, protocolError},
      {"features absent", [](hello&, json::Json& s) { s.erase("features"); }, protocolError},
      {"feature not text", [](hello&, json::Json& s) { s["features"] = json::Json::array({1}); }, protocolError},
      {"max_chunk above the offer", [](hello& h, json::Json& s) { h.MaxChunk = 8192; s["max_chunk"] = 8193; },
       protocolError},
      {"max_chunk below the offer", [](hello&, json::Json& s) { s["max_chunk"] = 4096; }, accepted},
      {"max_datagram above the offer", [](hello&, json::Json& s) { s["max_datagram"] = 1351; }, protocolError},
      {"stream_window above the offer", [](hello&, json::Json& s) { s["stream_window"] = 1048577; }, protocolError},
      {"connection_window above the offer", [](hello&, json::Json& s) { s["connection_window"] = 4194305; },
       protocolError},
      {"max_flows above the offer", [](hello&, json::Json& s) { s["max_flows"] = 1025; }, protocolError},
      {"max_flows 8192 as wished",
       [](hello& h, json::Json& s) {
         h.MaxFlows = 4096;
         h.Features->push_back("flows-8192");
         s["max_flows"] = 8192;
       },
       accepted},
      {"max_flows 8192 without the wish",
       [](hello& h, json::Json& s) {
         h.MaxFlows = 4096;
         s["max_flows"] = 8192;
       },
       protocolError},
      {"max_flows 8193", [](hello& h, json::Json& s) {
         h.MaxFlows = 4096;
         h.Features->push_back("flows-8192");
         s["max_flows"] = 8193;
       },
       protocolError},
      {"session_grace_ms 0", [](hello&, json::Json& s) { s["session_grace_ms"] = 0; }, accepted},
      {"session_grace_ms absent", [](hello&, json::Json& s) { s.erase("session_grace_ms"); }, accepted},
      {"session_grace_ms 300001", [](hello&, json::Json& s) { s["session_grace_ms"] = 300001; }, protocolError},
      {"idle_probe_ms 999", [](hello&, json::Json& s) { s["idle_probe_ms"] = 999; }, protocolError},
      {"idle_probe_ms 1000", [](hello&, json::Json& s) { s["idle_probe_ms"] = 1000; }, accepted},
      {"udp_idle_ms 9999", [](hello&, json::Json& s) { s["udp_idle_ms"] = 9999; }, protocolError},
      {"major 3", [](hello&, json::Json& s) { s["major"] = 3; }, protocolError},
      {"generation 0", [](hello&, json::Json& s) { s["generation"] = 0; }, protocolError},
      {"session id in upper case",
       [](hello&, json::Json& s) { s["session_id"] = "00112233445566778899AABBCCDDEEFF"; }, protocolError},
      {"number beyond 32 bits", [](hello&, json::Json& s) { s["carrier_id"] = 4294967296LL; }, protocolError},
      {"negative number", [](hello&, json::Json& s) { s["carrier_id"] = -1; }, protocolError},
      {"text for a number", [](hello&, json::Json& s) { s["max_chunk"] = "16384"; }, protocolError},
      {"unknown members ignored", [](hello&, json::Json& s) { s["future"] = json::Json::array({1, 2}); }, accepted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hello h = firstHello();
    json::Json s = settingsFor(h);
    c.change(h, s);
    ScriptedNode node(frameOf(frameType::fSettings, compact(s)));
    auto result = node.handshake(h);
    const bool readySent = node.carrier.written().size() >= kReadyFrame.size() &&
                           std::equal(kReadyFrame.begin(), kReadyFrame.end(),
                                      node.carrier.written().end() - static_cast<std::ptrdiff_t>(kReadyFrame.size()));
    switch (c.outcome) {
      case accepted:
        EXPECT_TRUE(result) << result.error();
        EXPECT_TRUE(readySent);
        break;
      case protocolError:
        ASSERT_FALSE(result);
        EXPECT_TRUE(runtime::is(result.error(), ErrProtocol())) << result.error();
        EXPECT_FALSE(sessionErrorOf(result.error()));
        EXPECT_FALSE(readySent);
        break;
      case mismatch: {
        ASSERT_FALSE(result);
        const auto refusal = sessionErrorOf(result.error());
        ASSERT_TRUE(refusal) << result.error();
        EXPECT_EQ(refusal->Code, CodeSessionMismatch);
        EXPECT_TRUE(result.error().message().ends_with("65")) << result.error();
        EXPECT_FALSE(readySent);
        break;
      }
    }
  }
}

TEST(ClientHandshakeTest, MalformedAnswers) {
  struct Case {
    const char* name;
    Bytes answer;
    std::optional<runtime::ErrorKind> kind;  // the stream's error, or ErrProtocol when empty
  };
  const hello h = firstHello();
  Bytes twoDocuments = frameOf(frameType::fSettings, compact(settingsFor(h)) + " {}");
  Bytes repeatedKey = frameOf(frameType::fSettings, "{\"major\":2,\"major\":2}");
  Bytes truncated = frameOf(frameType::fSettings, compact(settingsFor(h)));
  truncated.resize(truncated.size() - 5);
  const std::vector<Case> cases = {
      {"nothing", {}, runtime::ErrorKind::endOfStream},
      {"ready instead of settings", kReadyFrame, std::nullopt},
      {"chunk in the handshake", frameOf(frameType::fChunk, std::string(13, 'x')), std::nullopt},
      {"hello echoed", frameOf(frameType::fHello, compact(settingsFor(h))), std::nullopt},
      {"not JSON", frameOf(frameType::fSettings, "{]"), std::nullopt},
      {"an array", frameOf(frameType::fSettings, "[]"), std::nullopt},
      {"two documents", twoDocuments, std::nullopt},
      {"repeated key", repeatedKey, std::nullopt},
      {"settings cut short", truncated, runtime::ErrorKind::unexpectedEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedNode node(c.answer);
    auto result = node.handshake(h);
    ASSERT_FALSE(result);
    if (c.kind) {
      EXPECT_TRUE(runtime::is(result.error(), *c.kind)) << result.error();
    } else {
      EXPECT_TRUE(runtime::is(result.error(), ErrProtocol())) << result.error();
      EXPECT_TRUE(result.error().message().starts_with("draxo2: protocol violation")) << result.error();
      EXPECT_EQ(result.error().message().find("DRAXO"), std::string::npos) << result.error();
    }
  }
}

TEST(ClientHandshakeTest, AnInvalidHelloIsNeverSent) {
  hello h = firstHello();
  h.CarrierRole = "standby";  // on a first carrier
  ScriptedNode node(frameOf(frameType::fSettings, compact(settingsFor(h))));
  auto result = node.handshake(h);
  ASSERT_FALSE(result);
  EXPECT_TRUE(runtime::is(result.error(), ErrProtocol()));
  EXPECT_EQ(node.carrier.writeCalls(), 0u);
}

TEST(ClientHandshakeTest, WriteErrorsComeBackUnchanged) {
  const hello h = firstHello();
  ScriptedNode node(frameOf(frameType::fSettings, compact(settingsFor(h))));
  node.carrier.scriptWrite(0, runtime::Error::make(runtime::ErrorKind::closed));
  auto result = node.handshake(h);
  ASSERT_FALSE(result);
  EXPECT_TRUE(runtime::is(result.error(), runtime::ErrorKind::closed));
  EXPECT_EQ(node.carrier.readOffset(), 0u);
}

}  // namespace
}  // namespace korvel::core::draxo2
