#pragma once

#include <cstdint>

namespace korvel::netstack {

// IP protocol numbers ("next header" values) the stack knows.
inline constexpr std::uint8_t kProtocolHopByHop = 0;
inline constexpr std::uint8_t kProtocolIcmpV4 = 1;
inline constexpr std::uint8_t kProtocolTcp = 6;
inline constexpr std::uint8_t kProtocolUdp = 17;
inline constexpr std::uint8_t kProtocolIpv6Routing = 43;
inline constexpr std::uint8_t kProtocolIpv6Fragment = 44;
inline constexpr std::uint8_t kProtocolIcmpV6 = 58;
inline constexpr std::uint8_t kProtocolIpv6NoNext = 59;
inline constexpr std::uint8_t kProtocolIpv6DestinationOptions = 60;

inline constexpr std::size_t kIpv4MinHeader = 20;
inline constexpr std::size_t kIpv6Header = 40;
inline constexpr std::size_t kIpv6FragmentHeader = 8;
// The largest IP packet either version carries without jumbograms.
inline constexpr std::size_t kMaxIpPacket = 65535;
// The smallest MTU every IPv6 link has.
inline constexpr std::size_t kIpv6MinimumMtu = 1280;
inline constexpr std::uint8_t kDefaultTtl = 64;

}  // namespace korvel::netstack
