#include "platform/win/iphelper/ip_prefix.h"

#include <array>

namespace korvel::platform::win {

namespace {

// Whether bit `bit` (0 = the first bit on the wire) of the address is set.
bool bitSet(const netstack::IpAddress& address, std::size_t bit) {
  const auto byte = std::to_integer<unsigned>(address.bytes()[bit / 8]);
  return (byte >> (7 - bit % 8)) & 1u;
}

}  // namespace

IpPrefix IpPrefix::networkOf(const netstack::IpAddress& address, std::uint8_t length) {
  const auto bytes = address.bytes();
  std::array<std::byte, 16> masked{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::size_t bitsBefore = i * 8;
    unsigned keep = 0;
    if (length >= bitsBefore + 8) {
      keep = 0xFF;
    } else if (length > bitsBefore) {
      keep = (0xFF00u >> (length - bitsBefore)) & 0xFF;
    }
    masked[i] = bytes[i] & std::byte(keep);
  }
  return {*netstack::IpAddress::fromBytes(std::span<const std::byte>(masked.data(), bytes.size())), length};
}

bool IpPrefix::hostBitsClear() const {
  if (!lengthValid()) return false;
  for (std::size_t bit = length; bit < address.size() * 8; ++bit) {
    if (bitSet(address, bit)) return false;
  }
  return true;
}

bool IpPrefix::contains(const netstack::IpAddress& other) const {
  if (other.version() != address.version() || !lengthValid()) return false;
  for (std::size_t bit = 0; bit < length; ++bit) {
    if (bitSet(address, bit) != bitSet(other, bit)) return false;
  }
  return true;
}

}  // namespace korvel::platform::win
