#pragma once

// A session on one carrier whose scripted node speaks on the control stream: the node's
// control messages travel as chunks of stream 0, and the session's arrive in order, each
// chunk acknowledged so nothing is sent twice.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/crypto/big_endian.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "native/draxo/core/draxo2/session/core/tests/session_fixture.h"
#include "native/draxo/core/draxo2/session/assoc2.h"
#include "native/draxo/core/draxo2/wire/protocol_error.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/wire/endpoint.h"

namespace korvel::core::draxo2::testing {

using connResult = runtime::Result<std::shared_ptr<runtime::Conn>>;

class FlowsFixture : public SessionFixture {
 protected:
  // The node's next chunk sequence on stream 0, and what it has read of the session's.
  std::uint32_t nodeSeq = 0;
  std::uint32_t readSeq = 0;
  std::map<std::uint32_t, crypto::Bytes> early;
  crypto::Bytes inbox;

  // A started session on one carrier (the node has not authorised it yet).
  void open() { start(1); }
  // Ends the session and forgets it, so that a table-driven test can open the next one.
  void fresh() {
    TearDown();
    parent = runtime::CancelToken::background().withCancel();
    nodeSeq = readSeq = 0;
    early.clear();
    inbox.clear();
    logs->clear();
  }

  // The node writes one control message.
  void nodeSends(const ctrlMsg& m) {
    crypto::Bytes b;
    appendCtrl(b, m);
    peer(0).sendChunk(0, nodeSeq++, 1, b);
    idle();
  }
  void nodeSendsCode(ctrlType t, std::uint32_t flow, std::uint16_t code) {
    crypto::Bytes p(2);
    crypto::storeBe16(p.data(), code);
    nodeSends({t, flow, p});
  }
  void authorize() { nodeSends({ctrlType::cAuthorized, 0, bytesOf(R"({"policy_generation":1,"lease_seconds":60})")}); }
  void openOK(std::uint32_t flow, const draxo::Endpoint& bound) {
    nodeSends({ctrlType::cOpenOK, flow, *bound.MarshalBinary()});
  }

  // The control messages the session has written since the last call, in order.
  std::vector<ctrlMsg> sent() {
    idle();
    std::vector<ctrlMsg> out;
    for (auto& f : peer(0).takeAll(frameType::fChunk)) {
      if (u32(f.body, 0) != 0) {
        peer(0).got().push_back(std::move(f));
        continue;
      }
      const std::uint32_t seq = u32(f.body, 4);
      if (seq >= readSeq) early.emplace(seq, crypto::Bytes(f.body.begin() + chunkFields, f.body.end()));
    }
    for (auto it = early.find(readSeq); it != early.end(); it = early.find(readSeq)) {
      inbox.insert(inbox.end(), it->second.begin(), it->second.end());
      early.erase(it);
      ++readSeq;
    }
    if (readSeq > 0) peer(0).sendAck(ackFrame{0, readSeq, 1 << 20, {}, false, 0, 0});
    while (inbox.size() >= ctrlHeader) {
      const std::size_t n = (std::size_t{inbox[2]} << 8) | inbox[3];
      if (inbox.size() < ctrlHeader + n) break;
      ctrlMsg m;
      m.t = static_cast<ctrlType>(inbox[0]);
      m.flow = u32(inbox, 4);
      m.payload.assign(inbox.begin() + ctrlHeader, inbox.begin() + static_cast<std::ptrdiff_t>(ctrlHeader + n));
      inbox.erase(inbox.begin(), inbox.begin() + static_cast<std::ptrdiff_t>(ctrlHeader + n));
      out.push_back(std::move(m));
    }
    idle();
    return out;
  }

  runtime::testing::Outcome<connResult> dial(std::string network, draxo::Endpoint ep,
                                             runtime::CancelToken ctx = runtime::CancelToken()) {
    auto out = runtime::testing::start(rt, session->DialEndpoint(std::move(ctx), std::move(network), std::move(ep)));
    idle();
    return out;
  }

  // A dialled flow that the node has accepted, with the messages of the open taken.
  std::shared_ptr<runtime::Conn> opened(std::string network, draxo::Endpoint ep) {
    auto out = dial(std::move(network), std::move(ep));
    auto msgs = sent();
    EXPECT_EQ(msgs.size(), 1u);
    if (msgs.empty()) return nullptr;
    openOK(msgs.back().flow, tcpEndpoint("192.0.2.9", 40000));
    EXPECT_TRUE(out.ready());
    if (!out.ready() || !out.value()->ok()) return nullptr;
    return **out.value();
  }

  static crypto::Bytes bytesOf(std::string_view s) { return crypto::Bytes(s.begin(), s.end()); }
  static draxo::Endpoint tcpEndpoint(std::string host, std::uint16_t port) {
    draxo::Endpoint ep;
    ep.Host = std::move(host);
    ep.Port = port;
    return ep;
  }
  static std::uint16_t codeOfPayload(const ctrlMsg& m) { return crypto::loadBe16(m.payload.data()); }
  static std::optional<std::uint16_t> codeOfError(const runtime::Error& err) {
    auto c = draxo::codeOf(err);
    if (!c) return std::nullopt;
    return c->value();
  }
};

}  // namespace korvel::core::draxo2::testing
