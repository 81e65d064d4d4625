#include "testing/netns/kernel_noise.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel::testing::netns {
namespace {

std::vector<std::byte> ipv4(std::uint8_t protocol, std::uint8_t dst0) {
  std::vector<std::byte> p(28);
  p[0] = std::byte{0x45};
  p[9] = std::byte{protocol};
  p[16] = std::byte{dst0};
  return p;
}

std::vector<std::byte> ipv6(std::uint8_t next, std::uint8_t dst0, std::uint8_t icmpType, bool hopByHop = false) {
  std::vector<std::byte> p(hopByHop ? 56 : 48);
  p[0] = std::byte{0x60};
  p[24] = std::byte{dst0};
  if (hopByHop) {
    p[6] = std::byte{0};
    p[40] = std::byte{next};
    p[41] = std::byte{0};
    p[48] = std::byte{icmpType};
  } else {
    p[6] = std::byte{next};
    p[40] = std::byte{icmpType};
  }
  return p;
}

TEST(KernelNoise, DropsDiscoveryListenerAndMulticastTrafficOnly) {
  struct Case {
    const char* name;
    std::vector<std::byte> packet;
    bool noise;
  };
  const Case cases[] = {
      {"IPv4 TCP unicast", ipv4(6, 203), false},
      {"IPv4 ICMP unicast", ipv4(1, 10), false},
      {"IGMP", ipv4(2, 10), true},
      {"IPv4 multicast", ipv4(17, 224), true},
      {"IPv6 echo to unicast", ipv6(58, 0x20, 128), false},
      {"IPv6 TCP", ipv6(6, 0xfd, 0), false},
      {"router solicitation", ipv6(58, 0x20, 133), true},
      {"neighbour solicitation", ipv6(58, 0x20, 135), true},
      {"listener report behind hop-by-hop", ipv6(58, 0x20, 143, true), true},
      {"IPv6 multicast destination", ipv6(17, 0xff, 0), true},
      {"truncated", std::vector<std::byte>{std::byte{0x60}}, false},
      {"empty", {}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isKernelNoise(c.packet), c.noise) << c.name;
  }
}

}  // namespace
}  // namespace korvel::testing::netns
