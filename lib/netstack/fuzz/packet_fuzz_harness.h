#pragma once

// Feeds arbitrary bytes to a fresh stack as inbound packets and checks what comes out.
// Shared by the libFuzzer target (packet_fuzzer.cpp) and the replay test.

#include "lib/netstack/adapters/datagram_adapter.h"
#include "lib/netstack/ip/protocol_numbers.h"
#include "lib/netstack/ipv4/ipv4_header.h"
#include "lib/netstack/ipv6/ipv6_header.h"
#include "lib/netstack/link/channel_link.h"
#include "lib/netstack/stack/stack.h"
#include "lib/netstack/udp/udp_protocol.h"
#include "lib/runtime/runtime.h"
#include "lib/time/virtual_clock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

namespace korvel::netstack::fuzz {

// The input is a packet batch: records of a 2-byte big-endian length and that many bytes
// (what does not parse as records is one last packet). The batch goes through the link's
// coalescing into a stack whose UDP forwarder takes flows to even ports and declines odd
// ones, and whose reassembly is small, so bounds are reached; virtual time moves past
// every time-out. Every packet the stack emits must be a well-formed IP packet within the
// MTU: anything else aborts (a finding).
inline void feedPackets(std::span<const std::uint8_t> input) {
  time::VirtualClock clock;
  runtime::Runtime runtime(clock);
  auto link = std::make_shared<ChannelLink>(ChannelLink::Options{64, 1280, true});
  Stack::Options options;
  options.link = link;
  options.transports.push_back(UdpProtocol::factory({2048}));
  options.reassembly.memoryLimit = 8192;
  options.reassembly.maxDatagrams = 4;
  options.enforceInboundMtu = (input.size() & 1) != 0;
  auto stack = Stack::create(runtime, options);
  std::vector<std::shared_ptr<runtime::DatagramConn>> flows;
  stack->transportAs<UdpProtocol>(kProtocolUdp)->setForwarder([&flows](UdpForwarderRequest& request) {
    if (request.id().localPort % 2 != 0) return false;
    auto conn = acceptDatagramConn(request);
    if (conn) flows.push_back(*conn);
    return static_cast<bool>(conn);
  });

  std::vector<PacketBuffer> batch;
  std::size_t at = 0;
  while (at + 2 <= input.size()) {
    const std::size_t length = (static_cast<std::size_t>(input[at]) << 8) | input[at + 1];
    if (length == 0 || at + 2 + length > input.size()) break;
    batch.push_back(PacketBuffer::copyOf(std::as_bytes(input.subspan(at + 2, length))));
    at += 2 + length;
  }
  if (at < input.size()) batch.push_back(PacketBuffer::copyOf(std::as_bytes(input.subspan(at))));
  link->injectBatch(std::move(batch));
  clock.runUntilIdle();
  clock.advance(std::chrono::seconds(31));

  std::vector<PacketBuffer> out;
  link->drain(out, 1u << 16);
  for (const auto& packet : out) {
    if (packet.size() > link->mtu()) std::abort();
    const std::uint8_t version = packet.view().u8(0) >> 4;
    if (version == 4) {
      auto header = parseIpv4Header(packet.view());
      if (!header || header->totalLength != packet.size()) std::abort();
    } else if (version == 6) {
      auto header = parseIpv6Header(packet.view());
      if (!header || header->payloadLength + kIpv6Header != packet.size()) std::abort();
    } else {
      std::abort();
    }
  }
  for (auto& flow : flows) flow->close();
  stack->stop();
  link->close();
  clock.runUntilIdle();
}

}  // namespace korvel::netstack::fuzz
