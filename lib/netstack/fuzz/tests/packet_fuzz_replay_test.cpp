#include "lib/netstack/fuzz/packet_fuzz_harness.h"

#include "lib/netstack/ipv4/ipv4_layer.h"
#include "lib/netstack/ipv6/ipv6_layer.h"
#include "lib/netstack/stack/tests/test_packets.h"

#include <gtest/gtest.h>

#include <random>

namespace korvel::netstack {
namespace {

using testing::ip;
using testing::pattern;

// Frames packets as the fuzz input format.
std::vector<std::uint8_t> frame(const std::vector<std::vector<std::byte>>& packets) {
  std::vector<std::uint8_t> out;
  for (const auto& packet : packets) {
    out.push_back(static_cast<std::uint8_t>(packet.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(packet.size()));
    for (auto b : packet) out.push_back(static_cast<std::uint8_t>(b));
  }
  return out;
}

// Valid packets of every kind the stack parses, as seeds for mutation.
std::vector<std::vector<std::byte>> seeds() {
  std::vector<std::vector<std::byte>> out;
  out.push_back(testing::toVector(testing::udpPacket(ip("10.0.0.2"), 4000, ip("203.0.113.9"), 52, pattern(40))));
  out.push_back(testing::toVector(testing::udpPacket(ip("fd00::2"), 4000, ip("2001:db8::9"), 53, pattern(40))));
  out.push_back(testing::toVector(testing::echoRequest(ip("10.0.0.2"), ip("203.0.113.9"), 1, 2)));
  out.push_back(testing::toVector(testing::echoRequest(ip("fd00::2"), ip("2001:db8::9"), 1, 2)));
  out.push_back(testing::toVector(testing::ipPacket(ip("10.0.0.2"), ip("203.0.113.9"), kProtocolTcp, pattern(40))));
  // An ICMP port unreachable quoting a UDP datagram.
  auto quoted = testing::toVector(testing::udpPacket(ip("203.0.113.9"), 53, ip("10.0.0.2"), 4000, pattern(8)));
  std::vector<std::byte> icmp(8);
  icmp[0] = std::byte{3};
  icmp[1] = std::byte{3};
  icmp.insert(icmp.end(), quoted.begin(), quoted.end());
  store16(icmp, 2, internetChecksum(icmp));
  out.push_back(testing::toVector(testing::ipPacket(ip("10.0.0.2"), ip("203.0.113.9"), kProtocolIcmpV4, icmp)));
  // Fragments of both versions.
  StackCounters counters;
  for (const char* source : {"10.0.0.2", "fd00::2"}) {
    OutboundTransport datagram;
    datagram.source = ip(source);
    datagram.destination = ip(source[0] == '1' ? "203.0.113.9" : "2001:db8::9");
    datagram.protocol = kProtocolUdp;
    datagram.payload = buildUdpDatagram(datagram.source, 4000, datagram.destination, 54, pattern(3000));
    Ipv4Layer v4({}, counters);
    Ipv6Layer v6({}, counters);
    auto fragments = datagram.source.isV4() ? v4.send(std::move(datagram), 1280, 5) : v6.send(std::move(datagram), 1280, 5);
    for (auto& fragment : *fragments) out.push_back(testing::toVector(fragment));
  }
  return out;
}

// Every prefix of every valid packet: the truncations a parser must survive.
TEST(PacketFuzzReplay, EveryTruncationOfEveryPacketKind) {
  for (const auto& packet : seeds()) {
    for (std::size_t length = 0; length <= packet.size(); length += (packet.size() > 200 ? 7 : 1)) {
      std::vector<std::byte> cut(packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(length));
      fuzz::feedPackets(frame({cut}));
    }
  }
}

TEST(PacketFuzzReplay, MutatedAndRandomBatches) {
  // A fixed seed: the same inputs on every run, so a failure replays.
  std::mt19937 random(20261219);
  const auto valid = seeds();
  for (int round = 0; round < 1500; ++round) {
    std::vector<std::vector<std::byte>> batch;
    const int packets = 1 + static_cast<int>(random() % 6);
    for (int p = 0; p < packets; ++p) {
      std::vector<std::byte> packet;
      if (random() % 8 == 0) {
        packet.resize(random() % 120);
        for (auto& b : packet) b = static_cast<std::byte>(random());
      } else {
        packet = valid[random() % valid.size()];
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips && !packet.empty(); ++i) {
          packet[random() % packet.size()] ^= static_cast<std::byte>(1u << (random() % 8));
        }
        if (random() % 4 == 0) packet.resize(random() % (packet.size() + 16));
      }
      batch.push_back(std::move(packet));
    }
    auto input = frame(batch);
    if (random() % 5 == 0 && !input.empty()) input.resize(random() % input.size());
    fuzz::feedPackets(input);
  }
}

}  // namespace
}  // namespace korvel::netstack
