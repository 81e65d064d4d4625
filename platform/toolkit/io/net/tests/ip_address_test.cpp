#include "platform/toolkit/io/net/ip_address.h"

#include <gtest/gtest.h>

namespace korvel::toolkit::io::net {
namespace {

struct RangeCase {
  const char* text;
  bool loopback;
  bool linkLocal;
  bool privateRange;
  bool unspecified;
};

class IpAddressRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(IpAddressRangeTest, ClassifiesTheAddress) {
  const RangeCase& c = GetParam();
  auto address = IpAddress::parse(c.text);
  ASSERT_TRUE(address) << c.text;
  EXPECT_EQ(address->isLoopback(), c.loopback) << c.text;
  EXPECT_EQ(address->isLinkLocal(), c.linkLocal) << c.text;
  EXPECT_EQ(address->isPrivate(), c.privateRange) << c.text;
  EXPECT_EQ(address->isUnspecified(), c.unspecified) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Ranges, IpAddressRangeTest,
                         ::testing::Values(RangeCase{"127.0.0.1", true, false, false, false},
                                           RangeCase{"127.255.0.9", true, false, false, false},
                                           RangeCase{"::1", true, false, false, false},
                                           RangeCase{"::ffff:127.0.0.1", true, false, false, false},
                                           RangeCase{"169.254.10.1", false, true, false, false},
                                           RangeCase{"fe80::1", false, true, false, false},
                                           RangeCase{"febf::1", false, true, false, false},
                                           RangeCase{"10.1.2.3", false, false, true, false},
                                           RangeCase{"172.16.0.1", false, false, true, false},
                                           RangeCase{"172.31.255.255", false, false, true, false},
                                           RangeCase{"172.32.0.1", false, false, false, false},
                                           RangeCase{"172.15.0.1", false, false, false, false},
                                           RangeCase{"192.168.0.1", false, false, true, false},
                                           RangeCase{"192.169.0.1", false, false, false, false},
                                           RangeCase{"fd00::5", false, false, true, false},
                                           RangeCase{"0.0.0.0", false, false, false, true},
                                           RangeCase{"::", false, false, false, true},
                                           RangeCase{"8.8.8.8", false, false, false, false},
                                           RangeCase{"2001:db8::1", false, false, false, false}));

TEST(IpAddressTest, ParsesOnlyNumericAddresses) {
  EXPECT_FALSE(IpAddress::parse(""));
  EXPECT_FALSE(IpAddress::parse("example.net"));
  EXPECT_FALSE(IpAddress::parse("1.2.3"));
  EXPECT_FALSE(IpAddress::parse("1.2.3.4:80"));
  EXPECT_FALSE(IpAddress::parse("[::1]"));
  EXPECT_EQ(IpAddress::parse("192.168.1.7")->toString(), "192.168.1.7");
  EXPECT_EQ(IpAddress::parse("::1")->toString(), "::1");
}

TEST(IpAddressTest, WritesSocketAddressesWithBracketsForIpv6) {
  EXPECT_EQ((SocketAddress{IpAddress::v4(10, 0, 0, 2), 8080}).toString(), "10.0.0.2:8080");
  EXPECT_EQ((SocketAddress{*IpAddress::parse("::1"), 443}).toString(), "[::1]:443");
}

}  // namespace
}  // namespace korvel::toolkit::io::net
