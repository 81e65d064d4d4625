/*
 * Puts the SOCKS5 UDP header in front of a payload and takes it off again, without keeping any
 * state between calls. Building copies the payload into a new buffer, while parsing copies nothing
 * and returns a view, so the received buffer must outlive the packet.
 */
#include "tools/proxy_engines/socks5_udp.h"

namespace korvel::tools::proxy_engines {

namespace {

constexpr std::byte kIpv4Type{1};
constexpr std::byte kIpv6Type{4};

}  // namespace

std::vector<std::byte> socks5UdpDatagram(const SocksDestination& destination, std::span<const std::byte> payload) {
  std::vector<std::byte> out;
  // Reserves for the 22-byte IPv6 form, so neither address type makes the buffer grow again.
  out.reserve(kSocksUdpHeaderMax + payload.size());
  out.insert(out.end(), {std::byte{0}, std::byte{0}, std::byte{0}, destination.address.isV4() ? kIpv4Type : kIpv6Type});
  const auto address = destination.address.bytes();
  out.insert(out.end(), address.begin(), address.end());
  out.push_back(static_cast<std::byte>(destination.port >> 8));
  out.push_back(static_cast<std::byte>(destination.port & 0xff));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::optional<SocksUdpPacket> parseSocks5UdpDatagram(std::span<const std::byte> datagram) {
  // The size test comes first because the fragment and type bytes are read before the full header
  // length is known.
  if (datagram.size() < 4 || datagram[2] != std::byte{0}) return std::nullopt;
  std::size_t length = 0;
  if (datagram[3] == kIpv4Type) {
    length = 4;
  } else if (datagram[3] == kIpv6Type) {
    length = 16;
  } else {
    return std::nullopt;
  }
  const std::size_t header = 4 + length + 2;
  // For IPv4 the header is 4 + 4 + 2 = 10 bytes: 9 bytes are rejected, and exactly 10 give an
  // empty payload.
  if (datagram.size() < header) return std::nullopt;
  const auto address = netstack::IpAddress::fromBytes(datagram.subspan(4, length));
  if (!address) return std::nullopt;
  const auto port = static_cast<std::uint16_t>((std::to_integer<unsigned>(datagram[4 + length]) << 8) |
                                               std::to_integer<unsigned>(datagram[4 + length + 1]));
  return SocksUdpPacket{.source = {.address = *address, .port = port}, .payload = datagram.subspan(header)};
}

}  // namespace korvel::tools::proxy_engines
