#pragma once

// What the ICMP echo tests share: echo request packets, a recording adapter writer, and a
// node side of ICMP flows on in-memory pipes that answers with another identifier.

#include "lib/netstack/checksum/checksum.h"
#include "lib/netstack/ip/ip_address.h"
#include "lib/runtime/pipe.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/timer.h"
#include "native/draxo/pump/packet_writer.h"

#include <atomic>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace korvel::core::tunnel::testing {

using netstack::IpAddress;

inline IpAddress ip(const char* text) { return *IpAddress::parse(text); }

inline std::uint16_t u16(std::span<const std::byte> b, std::size_t i) {
  return static_cast<std::uint16_t>(static_cast<unsigned>(b[i]) << 8 | static_cast<unsigned>(b[i + 1]));
}

// An echo request packet from `src` to `dst` with a valid ICMP checksum.
inline std::vector<std::byte> request(const IpAddress& src, const IpAddress& dst, std::uint16_t id, std::uint16_t seq) {
  const bool v6 = src.isV6();
  const std::size_t header = v6 ? 40 : 20;
  std::vector<std::byte> p(header + 8 + 8);
  if (v6) {
    p[0] = std::byte{0x60};
    p[5] = std::byte{16};
    p[6] = std::byte{58};
    std::copy(src.bytes().begin(), src.bytes().end(), p.begin() + 8);
    std::copy(dst.bytes().begin(), dst.bytes().end(), p.begin() + 24);
  } else {
    p[0] = std::byte{0x45};
    p[3] = std::byte(p.size());
    p[9] = std::byte{1};
    std::copy(src.bytes().begin(), src.bytes().end(), p.begin() + 12);
    std::copy(dst.bytes().begin(), dst.bytes().end(), p.begin() + 16);
  }
  p[header] = std::byte{static_cast<std::uint8_t>(v6 ? 128 : 8)};
  p[header + 4] = std::byte(id >> 8);
  p[header + 5] = std::byte(id & 0xff);
  p[header + 6] = std::byte(seq >> 8);
  p[header + 7] = std::byte(seq & 0xff);
  const std::span<std::byte> icmp = std::span(p).subspan(header);
  const std::uint16_t sum = v6 ? netstack::transportChecksum(src, dst, 58, icmp) : netstack::internetChecksum(icmp);
  icmp[2] = std::byte(sum >> 8);
  icmp[3] = std::byte(sum & 0xff);
  if (!v6) {
    const std::uint16_t headerSum = netstack::internetChecksum(std::span(p).first(20));
    p[10] = std::byte(headerSum >> 8);
    p[11] = std::byte(headerSum & 0xff);
  }
  return p;
}

class RecordingWriter final : public pump::PacketWriter {
 public:
  runtime::Error WritePacket(std::span<const std::byte> packet) override {
    std::lock_guard lock(mu);
    packets.emplace_back(packet.begin(), packet.end());
    return failure;
  }
  runtime::Error WritePackets(std::span<const std::byte>) override { return {}; }
  std::vector<std::vector<std::byte>> seen() {
    std::lock_guard lock(mu);
    return packets;
  }
  std::mutex mu;
  std::vector<std::vector<std::byte>> packets;
  runtime::Error failure;
};

// The node side of the ICMP flows: each dial gets one end of a pipe, the node reads the
// echo messages from the other and answers them (with another identifier) unless told not to.
struct FakeNode {
  runtime::Runtime* rt = nullptr;
  std::atomic<int> dials{0};
  std::atomic<int> received{0};
  bool answer = true;
  bool failDial = false;
  time::Duration dialDelay{};
  time::Duration readDelay{};
  std::mutex mu;
  std::vector<std::string> peers;
  std::vector<std::shared_ptr<runtime::Conn>> ends;
};

inline asio::awaitable<void> nodeSide(std::shared_ptr<FakeNode> node, std::shared_ptr<runtime::Conn> end) {
  if (node->readDelay.count() > 0) {
    const runtime::CancelToken none;
    auto sleeping = runtime::sleepFor(*node->rt, node->readDelay, none);
    (void)co_await std::move(sleeping);
  }
  std::vector<std::byte> buffer(2048);
  for (;;) {
    auto reading = end->read(buffer);
    auto got = co_await std::move(reading);
    if (!got.ok()) co_return;
    node->received++;
    if (!node->answer) continue;
    std::vector<std::byte> reply(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got.bytes));
    reply[0] = std::byte{static_cast<std::uint8_t>(reply[0] == std::byte{8} ? 0 : 129)};
    reply[4] = ~reply[4];
    reply[5] = ~reply[5];
    auto writing = end->write(reply);
    auto wrote = co_await std::move(writing);
    if (!wrote.ok()) co_return;
  }
}

inline asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> nodeDial(std::shared_ptr<FakeNode> node,
                                                                          runtime::CancelToken token,
                                                                          std::string peer) {
  node->dials++;
  {
    std::lock_guard lock(node->mu);
    node->peers.push_back(peer);
  }
  if (node->dialDelay.count() > 0) {
    auto sleeping = runtime::sleepFor(*node->rt, node->dialDelay, token);
    if (auto err = co_await std::move(sleeping)) co_return err;
  }
  if (node->failDial) co_return runtime::Error::make(runtime::ErrorKind::refused, "DRAXO no carrier available");
  auto pipe = runtime::makePipe(*node->rt);
  {
    std::lock_guard lock(node->mu);
    node->ends.push_back(pipe.second);
  }
  node->rt->spawn(nodeSide(node, pipe.second));
  co_return pipe.first;
}

}  // namespace korvel::core::tunnel::testing
