#pragma once

// A fixture in which the test plays the application's side of a TCP flow segment by
// segment against one TCP protocol, reading everything the protocol sends.

#include "lib/netstack/tcp/tests/tcp_harness.h"

#include <gtest/gtest.h>

namespace korvel::netstack::tcp::testing {

struct SentSegment {
  TransportEndpointId id;
  TcpHeader header;
  TcpOptions options;
  std::vector<std::byte> payload;
  PacketOffload offload;  // what the segment asked of the link
  bool sharedPayload = false;  // its payload still lay in the send queue (PacketBuffer::sharedTail)

  bool has(std::uint8_t f) const { return header.has(f); }
};

// The segments that carried data.
inline std::vector<SentSegment> dataSegments(const std::vector<SentSegment>& sent) {
  std::vector<SentSegment> out;
  for (const auto& s : sent) {
    if (!s.payload.empty()) out.push_back(s);
  }
  return out;
}

class ScriptedTcp : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kAppIss = 1000;

  // Immediate ACKs keep the scripts exact; the delayed ACK has a test of its own.
  static TcpSettings scriptSettings() {
    TcpSettings s;
    s.delayedAck = time::Duration::zero();
    return s;
  }
  static TcpOptions synOptions(bool sack = true) {
    TcpOptions o;
    o.mss = 1460;
    o.windowScale = 2;
    o.sackPermitted = sack;
    return o;
  }

  explicit ScriptedTcp(TcpSettings settings = scriptSettings())
      : rt(clock), host(rt, 11), tcp(host, settings) {
    host.setWire([this](const TransportEndpointId& id, PacketBuffer segment) {
      const PacketOffload offload = segment.offload();
      const bool shared = !segment.sharedTail().empty();
      auto bytes = segment.release();
      auto parsed = parseSegment(bytes);
      std::lock_guard lock(_mutex);
      _sent.push_back(
          {id, parsed->header, parsed->options, {parsed->payload.begin(), parsed->payload.end()}, offload, shared});
    });
  }
  ~ScriptedTcp() override {
    host.onStrand([this] { tcp.shutdown(); });
    clock.runUntilIdle();
    host.stop();
  }

  // The flow as the stack sees it: local is what the application addressed.
  static TransportEndpointId flow(std::uint16_t appPort = 1234) {
    return {addressB(), 80, addressA(), appPort};
  }

  void inject(const SegmentFields& fields) {
    auto bytes = std::make_shared<std::vector<std::byte>>(segmentBytes(fields));
    const auto id = flow(fields.from);
    host.onStrand([this, id, bytes] { tcp.receive(id, *bytes); });
    clock.runUntilIdle();
  }
  // A segment of the established flow from the application: seq/ack from the script's
  // own counters unless given.
  SegmentFields fromApp(std::uint8_t flags = flag::ack, std::vector<std::byte> payload = {}) const {
    SegmentFields s;
    s.from = _port;
    s.seq = _appNext;
    s.ack = _stackNext;
    s.flags = flags;
    s.payload = std::move(payload);
    return s;
  }
  void send(std::uint8_t flags, std::vector<std::byte> payload = {}) {
    auto s = fromApp(flags, payload);
    inject(s);
    _appNext += static_cast<std::uint32_t>(payload.size()) + ((flags & flag::fin) ? 1 : 0);
  }

  std::vector<SentSegment> takeSent() {
    std::lock_guard lock(_mutex);
    return std::exchange(_sent, {});
  }
  std::size_t sentCount() {
    std::lock_guard lock(_mutex);
    return _sent.size();
  }

  // Installs a forwarder that accepts everything (once).
  void acceptAll() {
    if (!forwarder) forwarder = acceptEverything(tcp, rt, acceptor);
  }

  // The handshake through the forwarder: SYN, the stack's SYN-ACK after `rtt`, the ACK.
  std::shared_ptr<TcpStreamConn> establish(std::uint16_t port = 1234, TcpOptions options = synOptions(),
                                           time::Duration rtt = 100ms) {
    acceptAll();
    _port = port;
    const std::size_t before = acceptor->count();
    SegmentFields syn;
    syn.from = port;
    syn.seq = kAppIss;
    syn.flags = flag::syn;
    syn.options = options;
    inject(syn);
    auto sent = takeSent();
    EXPECT_EQ(sent.size(), 1u);
    if (sent.empty()) return nullptr;
    EXPECT_TRUE(sent[0].has(flag::syn) && sent[0].has(flag::ack));
    EXPECT_EQ(sent[0].header.ack, kAppIss + 1);
    stackIss = sent[0].header.seq;
    clock.advance(rtt);
    _appNext = kAppIss + 1;
    _stackNext = stackIss + 1;
    send(flag::ack);
    EXPECT_EQ(acceptor->count(), before + 1);
    if (acceptor->count() != before + 1) return nullptr;
    return acceptor->at(before);
  }

  void ackAll(std::uint32_t stackNext, std::uint16_t window = 65535) {
    _stackNext = stackNext;
    auto s = fromApp(flag::ack);
    s.window = window;
    inject(s);
  }

  std::shared_ptr<Connection> connection() { return tcp.find(flow(_port)); }
  const StackCounters::Tcp& counters() const { return host.tcpCounters(); }

  time::VirtualClock clock;
  runtime::Runtime rt;
  TestHost host;
  TcpProtocol tcp;
  std::shared_ptr<Acceptor> acceptor = std::make_shared<Acceptor>();
  std::shared_ptr<TcpForwarder> forwarder;
  std::uint32_t stackIss = 0;

 protected:
  std::uint16_t _port = 1234;
  std::uint32_t _appNext = kAppIss + 1;
  std::uint32_t _stackNext = 0;

 private:
  std::mutex _mutex;
  std::vector<SentSegment> _sent;
};

}  // namespace korvel::netstack::tcp::testing
