/*
 * Checks prefix parsing, masking and containment, and how address literals treat a zone. Most
 * tests run a table of literal cases through the public functions, with the text in the failure
 * message or trace to tell which row broke. Rows sit on the edges where a bit or a character
 * decides: lengths in the middle of a byte, the first address outside a network, embedded NULs.
 */
#include "lib/netstack/ip/ip_prefix.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::netstack {
namespace {

// Dereferences without a check, so the literals given to these two helpers must be valid.
IpAddress addr(std::string_view text) { return *IpAddress::parse(text); }
IpAddress ip(const char* text) { return *IpAddress::parse(text); }

TEST(IpPrefixTest, ParsesAddressSlashLength) {
  struct Case {
    std::string text;
    std::string parsed;  // empty: refused
  };
  // The row with an embedded NUL passes its size, 11, because a string built from the bare literal
  // would stop at the NUL and lose the "/8".
  const Case cases[] = {
      {"10.0.0.0/8", "10.0.0.0/8"},
      {"10.1.2.3/8", "10.1.2.3/8"},  // host bits are kept until masked()
      {"0.0.0.0/0", "0.0.0.0/0"},
      {"192.0.2.1/32", "192.0.2.1/32"},
      {"2001:db8::/32", "2001:db8::/32"},
      {"::/0", "::/0"},
      {"::1/128", "::1/128"},
      {"::ffff:10.0.0.0/104", "::ffff:10.0.0.0/104"},  // stays IPv6
      {"10.0.0.0/33", ""},
      {"::/129", ""},
      {"10.0.0.0/08", ""},
      {"10.0.0.0/+8", ""},
      {"10.0.0.0/", ""},
      {"10.0.0.0", ""},
      {"/8", ""},
      {"10.0.0/8", ""},
      {"010.0.0.0/8", ""},
      {"fe80::%eth0/10", ""},
      {"10.0.0.0/8/8", ""},
      {"10.0.0.0/0008", ""},
      {std::string("10.0.0.0\0/8", 11), ""},
      {"example.com/8", ""},
  };
  for (const Case& c : cases) {
    const auto prefix = IpPrefix::parse(c.text);
    if (c.parsed.empty()) {
      // ASSERT rather than EXPECT, since the next lines read the error, which is there only on
      // failure.
      ASSERT_FALSE(prefix) << c.text;
      EXPECT_TRUE(runtime::is(prefix.error(), runtime::ErrorKind::invalidArgument));
      EXPECT_NE(prefix.error().message().find("invalid prefix"), std::string::npos) << prefix.error().message();
    } else {
      ASSERT_TRUE(prefix) << c.text << ": " << prefix.error().message();
      EXPECT_EQ(prefix->toString(), c.parsed);
    }
  }
}

TEST(IpPrefixTest, MaskingClearsExactlyTheHostBits) {
  struct Case {
    std::string text;
    std::string masked;
  };
  // Several lengths fall inside a byte. For /9 the second byte keeps one bit, so 255 becomes 128;
  // for /31 the last byte keeps seven, so 255 becomes 254; for /33 the fifth byte keeps one, so
  // ffff becomes 8000.
  const Case cases[] = {
      {"10.1.2.3/8", "10.0.0.0/8"},     {"10.255.255.255/9", "10.128.0.0/9"},
      {"192.0.2.255/31", "192.0.2.254/31"}, {"192.0.2.7/0", "0.0.0.0/0"},
      {"192.0.2.7/32", "192.0.2.7/32"}, {"2001:db8:ffff::1/33", "2001:db8:8000::/33"},
      {"fe80::1234/10", "fe80::/10"},
  };
  for (const Case& c : cases) {
    const auto prefix = IpPrefix::parse(c.text);
    ASSERT_TRUE(prefix) << c.text;
    EXPECT_EQ(prefix->masked().toString(), c.masked) << c.text;
    // Masking a second time must change nothing.
    EXPECT_EQ(prefix->masked(), prefix->masked().masked());
  }
  EXPECT_EQ(IpPrefix::parse("10.1.2.3/8")->masked(), IpPrefix::parse("10.0.0.0/8")->masked());
  // Equal prefixes must hash alike, or an unordered container would miss one of them.
  EXPECT_EQ(IpPrefix::parse("10.1.2.3/8")->masked().hash(), IpPrefix::parse("10.0.0.0/8")->masked().hash());
}

TEST(IpPrefixTest, ContainsOnlyItsOwnFamily) {
  const auto net = *IpPrefix::parse("10.0.0.0/8");
  EXPECT_TRUE(net.contains(addr("10.200.0.1")));
  EXPECT_FALSE(net.contains(addr("11.0.0.1")));
  EXPECT_FALSE(net.contains(addr("::ffff:10.0.0.1")));  // mapped form is IPv6 until unmapped
  EXPECT_TRUE(net.contains(addr("::ffff:10.0.0.1").unmapped()));
  EXPECT_TRUE(IpPrefix::parse("::/0")->contains(addr("2001:db8::1")));
  // A length of 0 leaves no bits to compare, so the family check alone refuses this address.
  EXPECT_FALSE(IpPrefix::parse("::/0")->contains(addr("192.0.2.1")));
}

TEST(IpPrefixTest, NetworksContainmentAndHostBits) {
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
    // True only for the /32 row, where the address is its own network. The std::string makes this
    // a comparison of text, not of pointers.
    EXPECT_EQ(IpPrefix({ip(c.address), c.length}).hostBitsClear(), c.address == std::string(c.network));
    EXPECT_TRUE(network.contains(ip(c.inside)));
    EXPECT_FALSE(network.contains(ip(c.outside)));
  }
  EXPECT_FALSE((IpPrefix{ip("10.0.0.0"), 33}).lengthValid());
  EXPECT_FALSE((IpPrefix{ip("10.0.0.0"), 33}).hostBitsClear());
  // The family's full bit count is still valid; one more is not.
  EXPECT_TRUE((IpPrefix{ip("::"), 128}).lengthValid());
  EXPECT_FALSE((IpPrefix{ip("::"), 129}).lengthValid());
}

// The zone is cut off before the address is parsed, so the interface names here need not exist on
// the machine running the test.
TEST(IpAddressZoneTest, ZoneIsDroppedOnIpv6Only) {
  EXPECT_EQ(IpAddress::parseIgnoringZone("fe80::1%eth0"), addr("fe80::1"));
  EXPECT_EQ(IpAddress::parseIgnoringZone("fe80::1%7"), addr("fe80::1"));
  EXPECT_EQ(IpAddress::parseIgnoringZone("192.0.2.1"), addr("192.0.2.1"));
  // A mapped address counts as IPv6, so it may carry a zone.
  EXPECT_EQ(IpAddress::parseIgnoringZone("::ffff:10.1.2.3%x"), addr("::ffff:10.1.2.3"));
  EXPECT_FALSE(IpAddress::parseIgnoringZone("fe80::1%"));
  EXPECT_FALSE(IpAddress::parseIgnoringZone("192.0.2.1%eth0"));
  // The size of 14 is nine characters of address, the NUL and "junk"; the text after the NUL must
  // not be ignored.
  EXPECT_FALSE(IpAddress::parseIgnoringZone(std::string("192.0.2.1\0junk", 14)));
  EXPECT_FALSE(IpAddress::parseIgnoringZone("example.com"));
  EXPECT_FALSE(IpAddress::parseIgnoringZone(""));
}

// The strict parser refuses what its sibling accepts: "fe80::1%7" is an address there and nothing
// here.
TEST(IpAddressZoneTest, PlainLiteralsCarryNoZone) {
  // Asio would read a zone it cannot resolve on a global address as no zone at all.
  for (const char* text : {"2001:db8::1%eth0", "2001:db8::1%0", "fe80::1%eth0", "fe80::1%7", "192.0.2.1%eth0"}) {
    EXPECT_FALSE(IpAddress::parse(text)) << text;
  }
  // Eleven characters, the NUL and "%eth0" make 17. Stopping at the NUL would yield a valid
  // address and hide the zone.
  EXPECT_FALSE(IpAddress::parse(std::string("2001:db8::1\0%eth0", 17)));
  EXPECT_EQ(IpAddress::parse("2001:db8::1"), addr("2001:db8::1"));
}

}  // namespace
}  // namespace korvel::netstack
