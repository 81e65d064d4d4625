// How the capture sorts frames: ARP and the IPv6 link's own messages are noise, TCP to or
// from the node's SSH port is the tunnel, a server's last words to a connection from before
// the tunnel come in apart, everything else is a leak.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/live/packet_capture.h"

namespace korvel::testing::live {
namespace {

using Frame = std::vector<std::uint8_t>;

Frame ethernet(std::uint16_t type, const Frame& payload) {
  Frame f(12, 0x02);
  f.push_back(static_cast<std::uint8_t>(type >> 8));
  f.push_back(static_cast<std::uint8_t>(type));
  f.insert(f.end(), payload.begin(), payload.end());
  return f;
}

Frame ipv4(std::uint8_t protocol, std::vector<std::uint8_t> source, std::vector<std::uint8_t> destination,
           std::uint16_t sourcePort, std::uint16_t destinationPort) {
  Frame p(20, 0);
  p[0] = 0x45;
  p[9] = protocol;
  std::copy(source.begin(), source.end(), p.begin() + 12);
  std::copy(destination.begin(), destination.end(), p.begin() + 16);
  for (std::uint16_t port : {sourcePort, destinationPort}) {
    p.push_back(static_cast<std::uint8_t>(port >> 8));
    p.push_back(static_cast<std::uint8_t>(port));
  }
  p.resize(40, 0);
  return ethernet(0x0800, p);
}

Frame icmpv6(std::uint8_t type, bool hopByHop) {
  Frame p(40, 0);
  p[0] = 0x60;
  p[6] = hopByHop ? 0 : 58;
  if (hopByHop) {
    p.insert(p.end(), {58, 0, 5, 2, 0, 0, 1, 0});  // router alert, then ICMPv6
  }
  p.push_back(type);
  p.resize(p.size() + 7, 0);
  return ethernet(0x86dd, p);
}

struct Case {
  const char* name;
  Frame frame;
  bool outgoing;
  std::string expected;
};

TEST(PacketCaptureTest, SortsFramesByTheRule) {
  const CaptureRule rule{.node = "203.0.113.10", .nodePort = 22, .earlierServers = {"203.0.113.80:8443"}};
  const std::vector<Case> cases = {
      {"arp", ethernet(0x0806, Frame(28, 0)), true, "noise"},
      {"to the node's SSH port", ipv4(6, {10, 77, 0, 2}, {203, 0, 113, 10}, 40000, 22), true, "tunnel"},
      {"from the node's SSH port", ipv4(6, {203, 0, 113, 10}, {10, 77, 0, 2}, 22, 40000), false, "tunnel"},
      {"TCP to another port of the node", ipv4(6, {10, 77, 0, 2}, {203, 0, 113, 10}, 40000, 8443), true,
       "out: TCP 10.77.0.2:40000 -> 203.0.113.10:8443"},
      {"TCP to port 22 elsewhere", ipv4(6, {10, 77, 0, 2}, {203, 0, 113, 80}, 40000, 22), true,
       "out: TCP 10.77.0.2:40000 -> 203.0.113.80:22"},
      {"a server's retransmission to an earlier connection", ipv4(6, {203, 0, 113, 80}, {10, 77, 0, 2}, 8443, 36534),
       false, "earlier"},
      {"the client's own segment of that connection", ipv4(6, {10, 77, 0, 2}, {203, 0, 113, 80}, 36534, 8443), true,
       "out: TCP 10.77.0.2:36534 -> 203.0.113.80:8443"},
      {"incoming from another port of that server", ipv4(6, {203, 0, 113, 80}, {10, 77, 0, 2}, 8444, 36535), false,
       "in: TCP 203.0.113.80:8444 -> 10.77.0.2:36535"},
      {"DNS outside the tunnel", ipv4(17, {10, 77, 0, 2}, {198, 51, 100, 2}, 5353, 53), true,
       "out: UDP 10.77.0.2:5353 -> 198.51.100.2:53"},
      {"ping", ipv4(1, {10, 77, 0, 2}, {198, 51, 100, 2}, 0, 0), true, "out: IPv4 protocol 1 10.77.0.2 -> 198.51.100.2"},
      {"neighbour solicitation", icmpv6(135, false), true, "noise"},
      {"router solicitation", icmpv6(133, false), true, "noise"},
      {"listener report behind hop-by-hop", icmpv6(143, true), true, "noise"},
      {"IPv6 echo", icmpv6(128, false), true, "out: IPv6 (next header 58)"},
      {"runt", Frame(6, 0), false, "in: a runt frame of 6 bytes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classifyFrame(c.frame.data(), c.frame.size(), c.outgoing, rule), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace korvel::testing::live
