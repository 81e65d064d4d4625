/*
 * Builds addresses from packet bytes, text or Asio's own type, and answers range questions
 * straight from the stored bytes. Text goes through Asio's parser and then the same conversion as
 * an address that came from Asio. An IPv4 address fills the first four bytes and leaves the other
 * twelve zero; the defaulted comparison looks at the whole array, so a new way to build an address
 * must keep them zero. Nothing here changes an address once it is built.
 */
#include "lib/netstack/ip/ip_address.h"

#include <cstring>
#include <system_error>

namespace korvel::netstack {

namespace {
std::uint8_t byteAt(const std::array<std::byte, 16>& bytes, std::size_t i) {
  return static_cast<std::uint8_t>(bytes[i]);
}
}  // namespace

IpAddress IpAddress::v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  IpAddress out;
  out._bytes[0] = std::byte{a};
  out._bytes[1] = std::byte{b};
  out._bytes[2] = std::byte{c};
  out._bytes[3] = std::byte{d};
  return out;
}

std::optional<IpAddress> IpAddress::fromBytes(std::span<const std::byte> bytes) {
  if (bytes.size() == 4) return fromV4Bytes(bytes.first<4>());
  if (bytes.size() == 16) return fromV6Bytes(bytes.first<16>());
  return std::nullopt;
}

IpAddress IpAddress::fromV4Bytes(std::span<const std::byte, 4> bytes) {
  IpAddress out;
  std::memcpy(out._bytes.data(), bytes.data(), 4);
  return out;
}

IpAddress IpAddress::fromV6Bytes(std::span<const std::byte, 16> bytes) {
  IpAddress out;
  out._v6 = true;
  std::memcpy(out._bytes.data(), bytes.data(), 16);
  return out;
}

std::optional<IpAddress> IpAddress::parse(std::string_view text) {
  // Asio drops a zone it cannot resolve to an interface on a global address ("2001:db8::1%eth0"
  // reads as 2001:db8::1 with scope 0), and reads a C string, so a NUL would end the literal
  // early: a literal here has neither.
  if (text.find_first_of(std::string_view("%\0", 2)) != std::string_view::npos) return std::nullopt;
  std::error_code ec;
  const auto address = asio::ip::make_address(std::string(text), ec);
  if (ec) return std::nullopt;
  if (address.is_v6() && address.to_v6().scope_id() != 0) return std::nullopt;
  return fromAsio(address);
}

std::optional<IpAddress> IpAddress::parseIgnoringZone(std::string_view text) {
  const std::size_t percent = text.find('%');
  // Without a '%' the position is npos, and substr() then takes the whole text.
  const std::string_view literal = text.substr(0, percent);
  // Asio reads a C string: a NUL would end the literal early, and a second zone marker
  // would reach its own zone handling.
  if (literal.find('\0') != std::string_view::npos) return std::nullopt;
  // In "fe80::1%" the marker is at 7 and the size is 8, so the zone is empty.
  if (percent != std::string_view::npos && percent + 1 == text.size()) return std::nullopt;
  const auto address = parse(literal);
  if (!address || (percent != std::string_view::npos && !address->isV6())) return std::nullopt;
  return address;
}

IpAddress IpAddress::fromAsio(const asio::ip::address& address) {
  IpAddress out;
  if (address.is_v4()) {
    const auto raw = address.to_v4().to_bytes();
    std::memcpy(out._bytes.data(), raw.data(), 4);
  } else {
    out._v6 = true;
    const auto raw = address.to_v6().to_bytes();
    std::memcpy(out._bytes.data(), raw.data(), 16);
  }
  return out;
}

IpAddress IpAddress::any(IpVersion version) {
  IpAddress out;
  out._v6 = version == IpVersion::v6;
  return out;
}

bool IpAddress::isUnspecified() const {
  // size() keeps the loop to four bytes for IPv4.
  for (std::size_t i = 0; i < size(); ++i) {
    if (_bytes[i] != std::byte{0}) return false;
  }
  return true;
}

bool IpAddress::isLoopback() const {
  if (!_v6) return byteAt(_bytes, 0) == 127;
  for (std::size_t i = 0; i < 15; ++i) {
    if (_bytes[i] != std::byte{0}) return false;
  }
  return byteAt(_bytes, 15) == 1;
}

bool IpAddress::isMulticast() const {
  // The high four bits are 1110, first bytes 224 to 239: 239 is 0xef and masks to 0xe0, while 240
  // is 0xf0 and stays out.
  if (!_v6) return (byteAt(_bytes, 0) & 0xf0) == 0xe0;
  return byteAt(_bytes, 0) == 0xff;
}

bool IpAddress::isLimitedBroadcast() const {
  if (_v6) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (byteAt(_bytes, i) != 0xff) return false;
  }
  return true;
}

bool IpAddress::isLinkLocal() const {
  if (!_v6) return byteAt(_bytes, 0) == 169 && byteAt(_bytes, 1) == 254;
  // fe80::/10 takes eight bits of the first byte and two of the second, so febf:: is inside (0xbf
  // & 0xc0 is 0x80) and fec0:: is not.
  return byteAt(_bytes, 0) == 0xfe && (byteAt(_bytes, 1) & 0xc0) == 0x80;
}

IpAddress IpAddress::unmapped() const {
  if (!_v6) return *this;
  for (std::size_t i = 0; i < 10; ++i) {
    if (_bytes[i] != std::byte{0}) return *this;
  }
  if (byteAt(_bytes, 10) != 0xff || byteAt(_bytes, 11) != 0xff) return *this;
  return v4(byteAt(_bytes, 12), byteAt(_bytes, 13), byteAt(_bytes, 14), byteAt(_bytes, 15));
}

asio::ip::address IpAddress::toAsio() const {
  if (!_v6) {
    asio::ip::address_v4::bytes_type raw;
    std::memcpy(raw.data(), _bytes.data(), 4);
    return asio::ip::address_v4(raw);
  }
  asio::ip::address_v6::bytes_type raw;
  std::memcpy(raw.data(), _bytes.data(), 16);
  return asio::ip::address_v6(raw);
}

std::string IpAddress::toString() const { return toAsio().to_string(); }

std::size_t IpAddress::hash() const {
  // FNV-1a over the bytes and the version.
  std::uint64_t h = 1469598103934665603ull ^ (_v6 ? 6u : 4u);
  // Only the bytes in use are mixed in. Equal addresses still hash alike, as they share a version
  // and therefore a size.
  for (std::size_t i = 0; i < size(); ++i) {
    h ^= static_cast<std::uint8_t>(_bytes[i]);
    h *= 1099511628211ull;
  }
  return static_cast<std::size_t>(h);
}

}  // namespace korvel::netstack
