#include "testing/netns/kernel_noise.h"

#include <cstdint>

namespace korvel::testing::netns {

namespace {

std::uint8_t at(std::span<const std::byte> p, std::size_t i) { return std::to_integer<std::uint8_t>(p[i]); }

constexpr std::uint8_t kIgmp = 2;
constexpr std::uint8_t kIcmpV6 = 58;
constexpr std::uint8_t kHopByHop = 0;

bool isDiscoveryOrListener(std::uint8_t type) {
  // 130-132 and 143: multicast listener query, report, done, report v2;
  // 133-137: router solicitation and advertisement, neighbour solicitation and
  // advertisement, redirect.
  return (type >= 130 && type <= 137) || type == 143;
}

}  // namespace

bool isKernelNoise(std::span<const std::byte> packet) {
  if (packet.empty()) return false;
  const unsigned version = at(packet, 0) >> 4;
  if (version == 4) {
    if (packet.size() < 20) return false;
    const std::uint8_t first = at(packet, 16);
    const bool broadcast = first == 255 && at(packet, 17) == 255 && at(packet, 18) == 255 && at(packet, 19) == 255;
    return at(packet, 9) == kIgmp || (first >= 224 && first <= 239) || broadcast;
  }
  if (version == 6) {
    if (packet.size() < 40) return false;
    if (at(packet, 24) == 0xff) return true;
    std::uint8_t next = at(packet, 6);
    std::size_t offset = 40;
    // Listener reports come behind a hop-by-hop header (router alert).
    if (next == kHopByHop && packet.size() >= offset + 8) {
      next = at(packet, offset);
      offset += (static_cast<std::size_t>(at(packet, offset + 1)) + 1) * 8;
    }
    return next == kIcmpV6 && packet.size() > offset && isDiscoveryOrListener(at(packet, offset));
  }
  return false;
}

}  // namespace korvel::testing::netns
