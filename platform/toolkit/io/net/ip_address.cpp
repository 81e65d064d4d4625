#include "platform/toolkit/io/net/ip_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace korvel::toolkit::io::net {

IpAddress IpAddress::v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  return v4(std::array<std::uint8_t, 4>{a, b, c, d});
}

IpAddress IpAddress::v4(const std::array<std::uint8_t, 4>& bytes) {
  IpAddress address;
  std::copy(bytes.begin(), bytes.end(), address._bytes.begin());
  return address;
}

IpAddress IpAddress::v6(const std::array<std::uint8_t, 16>& bytes) {
  IpAddress address;
  address._family = Family::v6;
  address._bytes = bytes;
  return address;
}

std::optional<IpAddress> IpAddress::parse(std::string_view text) {
  if (text.empty() || text.size() > 64) return std::nullopt;
  const std::string owned(text);
  std::array<std::uint8_t, 4> four{};
  if (::inet_pton(AF_INET, owned.c_str(), four.data()) == 1) return v4(four);
  std::array<std::uint8_t, 16> sixteen{};
  if (::inet_pton(AF_INET6, owned.c_str(), sixteen.data()) == 1) return v6(sixteen);
  return std::nullopt;
}

std::optional<IpAddress> IpAddress::asV4() const {
  if (isV4()) return *this;
  static constexpr std::array<std::uint8_t, 12> kMappedPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (!std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), _bytes.begin())) return std::nullopt;
  return v4(_bytes[12], _bytes[13], _bytes[14], _bytes[15]);
}

bool IpAddress::isLoopback() const {
  if (auto four = asV4()) return four->_bytes[0] == 127;
  static constexpr std::array<std::uint8_t, 16> kLoopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return _bytes == kLoopback;
}

bool IpAddress::isLinkLocal() const {
  if (auto four = asV4()) return four->_bytes[0] == 169 && four->_bytes[1] == 254;
  return _bytes[0] == 0xfe && (_bytes[1] & 0xc0) == 0x80;
}

bool IpAddress::isPrivate() const {
  if (auto four = asV4()) {
    const auto& b = four->_bytes;
    return b[0] == 10 || (b[0] == 172 && (b[1] & 0xf0) == 16) || (b[0] == 192 && b[1] == 168);
  }
  return (_bytes[0] & 0xfe) == 0xfc;
}

bool IpAddress::isUnspecified() const {
  if (auto four = asV4()) return four->_bytes[0] == 0;
  return std::all_of(_bytes.begin(), _bytes.end(), [](std::uint8_t b) { return b == 0; });
}

std::string IpAddress::toString() const {
  char text[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(isV4() ? AF_INET : AF_INET6, _bytes.data(), text, sizeof text);
  return text;
}

std::string SocketAddress::toString() const {
  const std::string host = address.isV4() ? address.toString() : "[" + address.toString() + "]";
  return host + ":" + std::to_string(port);
}

}  // namespace korvel::toolkit::io::net
