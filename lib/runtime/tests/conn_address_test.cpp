#include "lib/runtime/conn_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvel::runtime {
namespace {

TEST(ConnAddressTest, SplitHostPort) {
  struct Case {
    const char* address;
    std::optional<HostPort> expected;
  };
  const Case cases[] = {
      {"127.0.0.1:443", HostPort{"127.0.0.1", "443"}},
      {"example.test:22", HostPort{"example.test", "22"}},
      {"[::1]:53", HostPort{"::1", "53"}},
      {"[fe80::1%eth0]:80", HostPort{"fe80::1%eth0", "80"}},
      {":80", HostPort{"", "80"}},
      {"host:", HostPort{"host", ""}},
      {"::1:53", std::nullopt},  // an IPv6 host needs brackets
      {"127.0.0.1", std::nullopt},
      {"[::1]", std::nullopt},
      {"[::1:53", std::nullopt},
      {"a]b:53", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = splitHostPort(c.address);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.address;
    if (got) {
      EXPECT_EQ(got->host, c.expected->host) << c.address;
      EXPECT_EQ(got->port, c.expected->port) << c.address;
    }
  }
}

TEST(ConnAddressTest, JoinHostPortBracketsIpv6) {
  EXPECT_EQ(joinHostPort("10.0.0.1", "22"), "10.0.0.1:22");
  EXPECT_EQ(joinHostPort("2001:db8::1", "443"), "[2001:db8::1]:443");
  EXPECT_EQ(joinHostPort("name", "80"), "name:80");
}

TEST(ConnAddressTest, ParsePortTakesOnlyDecimalPorts) {
  EXPECT_EQ(parsePort("0"), 0);
  EXPECT_EQ(parsePort("65535"), 65535);
  EXPECT_EQ(parsePort("65536"), std::nullopt);
  EXPECT_EQ(parsePort("-1"), std::nullopt);
  EXPECT_EQ(parsePort("+80"), std::nullopt);
  EXPECT_EQ(parsePort("http"), std::nullopt);
  EXPECT_EQ(parsePort(""), std::nullopt);
  EXPECT_EQ(parsePort("80 "), std::nullopt);
}

TEST(ConnAddressTest, AddressesPrintAndUnmap) {
  const auto mapped = asio::ip::make_address("::ffff:192.0.2.7");
  const auto address = ConnAddress::ip("tcp", mapped, 443);
  EXPECT_EQ(address.host(), "192.0.2.7");
  EXPECT_EQ(address.toString(), "192.0.2.7:443");
  EXPECT_TRUE(inFamily(mapped, IpFamily::v4));
  EXPECT_FALSE(inFamily(mapped, IpFamily::v6));
  EXPECT_EQ(ConnAddress::ip("udp", asio::ip::make_address("2001:db8::5"), 53).toString(),
            "[2001:db8::5]:53");
  EXPECT_EQ(ConnAddress::named("pipe", "pipe").toString(), "pipe");
  EXPECT_EQ(ConnAddress().host(), "");
}

}  // namespace
}  // namespace korvel::runtime
