#include "native/draxo/tunnel/icmp/echo_packet.h"

#include "lib/netstack/checksum/checksum.h"
#include "lib/netstack/icmp/icmp_messages.h"

#include <algorithm>

namespace korvel::core::tunnel {
namespace {

constexpr std::uint8_t kProtocolIcmpV4 = 1;
constexpr std::uint8_t kNextHeaderIcmpV6 = 58;
constexpr std::size_t kIpv4Header = 20;
constexpr std::size_t kIpv6Header = 40;
constexpr std::size_t kEchoHeader = 8;
constexpr std::uint8_t kReplyTtl = 64;

std::uint8_t byteAt(std::span<const std::byte> b, std::size_t i) { return static_cast<std::uint8_t>(b[i]); }
std::uint16_t u16At(std::span<const std::byte> b, std::size_t i) {
  return static_cast<std::uint16_t>(byteAt(b, i) << 8 | byteAt(b, i + 1));
}
void putU16(std::span<std::byte> b, std::size_t i, std::uint16_t v) {
  b[i] = static_cast<std::byte>(v >> 8);
  b[i + 1] = static_cast<std::byte>(v & 0xff);
}

}  // namespace

bool relayableDestination(const netstack::IpAddress& destination) {
  const netstack::IpAddress d = destination.unmapped();
  return !d.isUnspecified() && !d.isLoopback() && !d.isMulticast() && !d.isLinkLocal() && !d.isLimitedBroadcast();
}

std::optional<EchoRequest> parseEchoRequest(std::span<const std::byte> packet) {
  if (packet.empty()) return std::nullopt;
  EchoRequest request;
  std::size_t header = 0;
  const unsigned version = byteAt(packet, 0) >> 4;
  if (version == 4) {
    header = static_cast<std::size_t>(byteAt(packet, 0) & 0x0f) * 4;
    if (header < kIpv4Header || packet.size() < header + kEchoHeader) return std::nullopt;
    if (byteAt(packet, 9) != kProtocolIcmpV4) return std::nullopt;
    // More-fragments and the offset must be clear; don't-fragment may be set.
    if ((u16At(packet, 6) & 0x3fff) != 0) return std::nullopt;
    if (byteAt(packet, header) != netstack::kIcmpV4EchoRequest || byteAt(packet, header + 1) != 0) return std::nullopt;
    request.source = netstack::IpAddress::fromV4Bytes(packet.subspan(12).first<4>());
    request.destination = netstack::IpAddress::fromV4Bytes(packet.subspan(16).first<4>());
  } else if (version == 6) {
    header = kIpv6Header;
    if (packet.size() < kIpv6Header + kEchoHeader) return std::nullopt;
    if (byteAt(packet, 6) != kNextHeaderIcmpV6) return std::nullopt;
    if (byteAt(packet, header) != netstack::kIcmpV6EchoRequest || byteAt(packet, header + 1) != 0) return std::nullopt;
    request.v6 = true;
    request.source = netstack::IpAddress::fromV6Bytes(packet.subspan(8).first<16>());
    request.destination = netstack::IpAddress::fromV6Bytes(packet.subspan(24).first<16>());
  } else {
    return std::nullopt;
  }
  if (!relayableDestination(request.destination)) return std::nullopt;
  request.message = packet.subspan(header);
  if (request.message.size() > kIcmpMaxPayload) return std::nullopt;
  request.id = u16At(request.message, 4);
  return request;
}

std::uint16_t checksumPseudoV6(const netstack::IpAddress& source, const netstack::IpAddress& destination,
                               std::span<const std::byte> message) {
  netstack::Checksum sum;
  sum.add(source.bytes());
  sum.add(destination.bytes());
  sum.addU32(static_cast<std::uint32_t>(message.size()));
  sum.addU32(kNextHeaderIcmpV6);
  // The checksum field counts as zero.
  sum.add(message.first(std::min<std::size_t>(2, message.size())));
  if (message.size() > 4) sum.add(message.subspan(4));
  return sum.finish();
}

std::optional<std::vector<std::byte>> buildEchoReply(bool v6, const netstack::IpAddress& local,
                                                     const netstack::IpAddress& peer,
                                                     std::span<const std::byte> message) {
  if (message.size() < kEchoHeader) return std::nullopt;
  const std::uint8_t want = v6 ? netstack::kIcmpV6EchoReply : netstack::kIcmpV4EchoReply;
  if (byteAt(message, 0) != want) return std::nullopt;
  if (local.isV6() != v6 || peer.isV6() != v6) return std::nullopt;
  const std::size_t header = v6 ? kIpv6Header : kIpv4Header;
  if (message.size() > 65535 - (v6 ? 0 : header)) return std::nullopt;
  std::vector<std::byte> packet(header + message.size());
  std::span<std::byte> out(packet);
  std::copy(message.begin(), message.end(), out.begin() + static_cast<std::ptrdiff_t>(header));
  std::span<std::byte> icmp = out.subspan(header);
  putU16(icmp, 2, 0);
  if (v6) {
    out[0] = std::byte{0x60};
    putU16(out, 4, static_cast<std::uint16_t>(message.size()));
    out[6] = std::byte{kNextHeaderIcmpV6};
    out[7] = std::byte{kReplyTtl};
    std::copy(peer.bytes().begin(), peer.bytes().end(), out.begin() + 8);
    std::copy(local.bytes().begin(), local.bytes().end(), out.begin() + 24);
    putU16(icmp, 2, checksumPseudoV6(peer, local, icmp));
  } else {
    out[0] = std::byte{0x45};
    putU16(out, 2, static_cast<std::uint16_t>(packet.size()));
    out[8] = std::byte{kReplyTtl};
    out[9] = std::byte{kProtocolIcmpV4};
    std::copy(peer.bytes().begin(), peer.bytes().end(), out.begin() + 12);
    std::copy(local.bytes().begin(), local.bytes().end(), out.begin() + 16);
    putU16(out, 10, netstack::internetChecksum(out.first(kIpv4Header)));
    putU16(icmp, 2, netstack::internetChecksum(icmp));
  }
  return packet;
}

}  // namespace korvel::core::tunnel
