/*
 * Reads prefixes from text and does the bit arithmetic behind masking and containment. Parsing
 * checks the address before the length, because the allowed length depends on the address family.
 * Containment reduces both addresses to their networks and compares those, so one masking routine
 * decides both questions.
 */
#include "lib/netstack/ip/ip_prefix.h"

#include <algorithm>
#include <array>

namespace korvel::netstack {

namespace {

runtime::Error invalidPrefix(std::string_view text, std::string_view why) {
  std::string message = "invalid prefix \"";
  message.append(text).append("\": ").append(why);
  return runtime::Error::make(runtime::ErrorKind::invalidArgument, std::move(message));
}

}  // namespace

runtime::Result<IpPrefix> IpPrefix::parse(std::string_view text) {
  const std::size_t slash = text.rfind('/');
  if (slash == std::string_view::npos) return invalidPrefix(text, "no '/'");
  const std::string_view addressText = text.substr(0, slash);
  const std::string_view lengthText = text.substr(slash + 1);
  // The address parser below would drop a zone silently, and "fe80::%eth0/10" would pass as
  // fe80::/10.
  if (addressText.find('%') != std::string_view::npos) {
    return invalidPrefix(text, "a zone cannot be part of a prefix");
  }
  const auto address = IpAddress::parseIgnoringZone(addressText);
  if (!address) return invalidPrefix(text, "not an IP address before '/'");

  // Three digits are enough for 128 and keep the sum below at 999 or less, so it cannot overflow.
  const bool digitsOnly = !lengthText.empty() && lengthText.size() <= 3 &&
                          std::all_of(lengthText.begin(), lengthText.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digitsOnly || (lengthText.size() > 1 && lengthText.front() == '0')) {
    return invalidPrefix(text, "bad prefix length after '/'");
  }
  unsigned length = 0;
  for (const char c : lengthText) length = length * 10 + static_cast<unsigned>(c - '0');
  // The address goes in first so that maxLength() knows the family. The range is checked before
  // narrowing: 264 cast to eight bits would become 8.
  IpPrefix prefix{*address, 0};
  if (length > prefix.maxLength()) return invalidPrefix(text, "prefix length out of range");
  prefix.length = static_cast<std::uint8_t>(length);
  return prefix;
}

IpPrefix IpPrefix::networkOf(const IpAddress& address, std::uint8_t length) {
  const std::size_t size = address.size();
  const std::size_t bits = std::min<std::size_t>(length, size * 8);
  std::array<std::byte, 16> raw{};
  const auto source = address.bytes();
  for (std::size_t i = 0; i < size; ++i) {
    // Bits of this byte that belong to the network. For a length of 12, byte 0 keeps 8 (mask
    // 0xff), byte 1 keeps 4 (0xff00 >> 4 is 0x0ff0, cut to 0xf0) and byte 2 keeps 0 (mask 0). The
    // comparison stops the unsigned subtraction from wrapping.
    const std::size_t kept = bits > i * 8 ? std::min<std::size_t>(bits - i * 8, 8) : 0;
    const auto mask = static_cast<std::uint8_t>(0xff00u >> kept);
    raw[i] = source[i] & std::byte{mask};
  }
  // The size is 4 or 16, so fromBytes() has a value here. The length is stored as given, even when
  // it is beyond the family's bits.
  return IpPrefix{*IpAddress::fromBytes(std::span<const std::byte>(raw.data(), size)), length};
}

bool IpPrefix::contains(const IpAddress& other) const {
  if (other.version() != address.version() || !lengthValid()) return false;
  return networkOf(other, length).address == masked().address;
}

std::string IpPrefix::toString() const { return address.toString() + "/" + std::to_string(length); }

std::size_t IpPrefix::hash() const { return address.hash() * 131u + length; }

}  // namespace korvel::netstack
