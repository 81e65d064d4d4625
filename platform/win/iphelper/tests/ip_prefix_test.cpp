/*
 * Checks on a table of cases that IpPrefix cuts an address down to its network and tells inside
 * from outside, then checks the length limits of both families.
 */
#include "platform/win/iphelper/ip_prefix.h"

#include <gtest/gtest.h>

namespace korvel::platform::win {
namespace {

using netstack::IpAddress;

IpAddress ip(const char* text) { return *IpAddress::parse(text); }

TEST(IpPrefix, NetworksContainmentAndHostBits) {
  struct Case {
    const char* address;
    std::uint8_t length;
    const char* network;
    const char* inside;
    const char* outside;
  };
  const Case cases[] = {
      {"10.1.2.3", 8, "10.0.0.0", "10.255.255.255", "11.0.0.0"},
      {"172.31.9.9", 12, "172.16.0.0", "172.20.0.1", "172.32.0.0"},
      {"203.0.113.9", 1, "128.0.0.0", "255.255.255.255", "127.255.255.255"},
      {"100.100.0.1", 10, "100.64.0.0", "100.127.0.1", "100.128.0.0"},
      {"198.51.100.7", 32, "198.51.100.7", "198.51.100.7", "198.51.100.8"},
      {"8.8.8.8", 0, "0.0.0.0", "1.1.1.1", "::1"},  // another family is never inside
      {"fd77::2", 64, "fd77::", "fd77::ffff", "fd78::"},
      {"2001:db8::1", 0, "::", "::1", "1.1.1.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const auto network = IpPrefix::networkOf(ip(c.address), c.length);
    EXPECT_EQ(network, (IpPrefix{ip(c.network), c.length}));
    EXPECT_TRUE(network.hostBitsClear());
    EXPECT_EQ(IpPrefix({ip(c.address), c.length}).hostBitsClear(), c.address == std::string(c.network));
    EXPECT_TRUE(network.contains(ip(c.inside)));
    EXPECT_FALSE(network.contains(ip(c.outside)));
  }
  EXPECT_FALSE((IpPrefix{ip("10.0.0.0"), 33}).lengthValid());
  EXPECT_FALSE((IpPrefix{ip("10.0.0.0"), 33}).hostBitsClear());
  EXPECT_TRUE((IpPrefix{ip("::"), 128}).lengthValid());
  EXPECT_FALSE((IpPrefix{ip("::"), 129}).lengthValid());
}

}  // namespace
}  // namespace korvel::platform::win
