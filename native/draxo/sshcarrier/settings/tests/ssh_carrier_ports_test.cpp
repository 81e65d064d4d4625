/*
 * Table checks of which host:port strings a carrier may dial, and of when two addresses share a
 * port; nothing here opens a connection.
 */
#include "native/draxo/sshcarrier/settings/ssh_carrier_ports.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel::core::draxo {
namespace {

TEST(SSHCarrierPortsTest, AllowedPortsAreCanonicalDecimals) {
  struct Case {
    const char* address;
    bool allowed;
  };
  // Ports 0 and 65536 lie just outside the range, 0443 and +443 equal 443 but are not canonical,
  // and an IPv6 address without brackets is refused.
  const std::vector<Case> cases{
      {"192.0.2.1:443", true},  {"[2001:db8::1]:22", true}, {"node.test:65535", true},
      {"192.0.2.1:0", false},   {"192.0.2.1:0443", false},  {"192.0.2.1:65536", false},
      {"192.0.2.1:+443", false}, {"192.0.2.1", false},      {"2001:db8::1:443", false},
  };
  for (const auto& c : cases) EXPECT_EQ(carrierPortAllowed(c.address), c.allowed) << c.address;
  EXPECT_TRUE(sameCarrierPortPair("192.0.2.1:443", "[2001:db8::1]:443"));
  EXPECT_FALSE(sameCarrierPortPair("192.0.2.1:443", "[2001:db8::1]:22"));
  EXPECT_FALSE(sameCarrierPortPair("192.0.2.1:443", "[2001:db8::1]"));
}

}  // namespace
}  // namespace korvel::core::draxo
