// Sorting a node's two carrier addresses into IPv4 and IPv6.

#include "native/draxo/core/draxo2/client/family_addresses.h"

#include <gtest/gtest.h>

namespace korvel::core::draxo2 {
namespace {

TEST(FamilyAddressesTest, SortsTheAddressesByFamily) {
  struct Case {
    const char* name;
    std::string address;
    std::string alternate;
    std::string v4;
    std::string v6;
  };
  const Case cases[] = {
      {"IPv6 first, IPv4 alternate", "[2001:db8::1]:443", "192.0.2.1:443", "192.0.2.1:443", "[2001:db8::1]:443"},
      {"IPv4 first, IPv6 alternate", "192.0.2.1:22", "[2001:db8::1]:22", "192.0.2.1:22", "[2001:db8::1]:22"},
      {"a host name is the IPv4 address", "node.example.net:443", "", "node.example.net:443", ""},
      {"an IPv4-mapped literal is the IPv4 address", "[::ffff:192.0.2.1]:443", "", "[::ffff:192.0.2.1]:443", ""},
      {"an IPv6 literal with a zone", "[fe80::1%eth0]:443", "", "", "[fe80::1%eth0]:443"},
      {"no port: skipped", "192.0.2.1", "[2001:db8::1]:443", "", "[2001:db8::1]:443"},
      {"a bare IPv6 literal: skipped", "2001:db8::1", "", "", ""},
      {"the later one of a family wins", "192.0.2.1:443", "node.example.net:443", "node.example.net:443", ""},
      {"the later IPv6 wins", "[2001:db8::1]:443", "[2001:db8::2]:443", "", "[2001:db8::2]:443"},
      {"nothing", "", "", "", ""},
      {"only the alternate", "", "[2001:db8::1]:443", "", "[2001:db8::1]:443"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    draxo::SSHConfig cfg;
    cfg.Address = c.address;
    cfg.AlternateAddress = c.alternate;
    const FamilyAddressPair got = FamilyAddresses(cfg);
    EXPECT_EQ(got.V4, c.v4);
    EXPECT_EQ(got.V6, c.v6);
  }
}

}  // namespace
}  // namespace korvel::core::draxo2
