/*
 * Checks the SOCKS5 UDP header both ways, by comparing socks5UdpDatagram with literal bytes,
 * parsing its output back, and giving parseSocks5UdpDatagram input it must refuse.
 */
#include "tools/proxy_engines/socks5_udp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::tools::proxy_engines {
namespace {

std::vector<std::byte> bytesOf(std::initializer_list<int> values) {
  std::vector<std::byte> out;
  for (int v : values) out.push_back(static_cast<std::byte>(v));
  return out;
}

TEST(Socks5UdpTest, ADatagramCarriesItsDestinationAndComesBackWithoutTheHeader) {
  const std::vector<std::byte> payload = bytesOf({0xab, 0xcd});
  const SocksDestination v4{*netstack::IpAddress::parse("10.0.0.53"), 53};
  // Two reserved bytes, fragment number 0, address type 1, four address bytes, the port as 0, 53,
  // then the payload.
  EXPECT_EQ(socks5UdpDatagram(v4, payload), bytesOf({0, 0, 0, 1, 10, 0, 0, 53, 0, 53, 0xab, 0xcd}));
  const SocksDestination v6{*netstack::IpAddress::parse("2001:db8::1"), 0x1234};
  const auto framed = socks5UdpDatagram(v6, payload);
  // Type 4 carries a 16-byte address, so the total is 4 + 16 + 2 + 2 = 24.
  ASSERT_EQ(framed.size(), 4u + 16 + 2 + 2);
  for (const auto& [destination, datagram] : {std::pair{v4, socks5UdpDatagram(v4, payload)}, {v6, framed}}) {
    const auto parsed = parseSocks5UdpDatagram(datagram);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->source.address, destination.address);
    EXPECT_EQ(parsed->source.port, destination.port);
    EXPECT_EQ(std::vector<std::byte>(parsed->payload.begin(), parsed->payload.end()), payload);
  }
}

TEST(Socks5UdpTest, WhatTheAdapterCannotDeliverWholeIsDropped) {
  // The first two are well formed SOCKS5 but still refused: one has fragment number 1 in its third
  // byte, the other names its source by type 3.
  const std::vector<std::pair<const char*, std::vector<std::byte>>> cases{
      {"a fragment", bytesOf({0, 0, 1, 1, 10, 0, 0, 1, 0, 53, 7})},
      {"a source by name", bytesOf({0, 0, 0, 3, 1, 'a', 0, 53, 7})},
      {"an unknown type", bytesOf({0, 0, 0, 9, 10, 0, 0, 1, 0, 53})},
      {"shorter than its address", bytesOf({0, 0, 0, 1, 10, 0})},
      {"shorter than a header", bytesOf({0, 0})},
  };
  for (const auto& [name, datagram] : cases) EXPECT_FALSE(parseSocks5UdpDatagram(datagram)) << name;
  // An empty payload is a datagram too.
  const auto empty = parseSocks5UdpDatagram(bytesOf({0, 0, 0, 1, 10, 0, 0, 1, 0, 53}));
  // Exactly the ten header bytes, 4 + 4 + 2, so a length check must accept equality.
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->payload.empty());
}

}  // namespace
}  // namespace korvel::tools::proxy_engines
