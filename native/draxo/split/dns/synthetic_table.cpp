#include "native/draxo/split/dns/synthetic_table.h"

#include "lib/crypto/bytes.h"
#include "lib/crypto/sha256.h"
#include "lib/netstack/ip/ip_prefix.h"

#include <array>

namespace korvel::core::split {
namespace {

runtime::Error capacityReached() { return syntheticCapacityError(); }

}  // namespace

const runtime::Error& syntheticCapacityError() {
  static const runtime::Error err = runtime::Error::make(runtime::ErrorKind::other, "DNS route capacity reached");
  return err;
}

bool isSyntheticAddress(const netstack::IpAddress& address) {
  static const auto v4 = *netstack::IpPrefix::parse(kSyntheticV4Range);
  static const auto v6 = *netstack::IpPrefix::parse(kSyntheticV6Range);
  const auto ip = address.unmapped();
  return v4.contains(ip) || v6.contains(ip);
}

std::uint32_t syntheticTable::seedOf(std::string_view key) {
  const auto digest = crypto::sha256(crypto::asBytes(key));
  return (std::uint32_t{digest[0]} << 24) | (std::uint32_t{digest[1]} << 16) | (std::uint32_t{digest[2]} << 8) |
         std::uint32_t{digest[3]};
}

netstack::IpAddress syntheticTable::candidate(std::uint32_t n, bool v6) {
  if (!v6) {
    // 131072 is the size of a /15. It divides 2^32, so successors stay consecutive in the range
    // even when n wraps. Offset 0x1ABCD gives 198.19.171.205.
    const std::uint32_t offset = n % 131072;
    return netstack::IpAddress::v4(198, static_cast<std::uint8_t>(18 + (offset >> 16)),
                                   static_cast<std::uint8_t>((offset >> 8) & 0xff),
                                   static_cast<std::uint8_t>(offset & 0xff));
  }
  std::array<std::byte, 16> bytes{std::byte{0xfd}, std::byte{0x20}, std::byte{0x02}, std::byte{0x03},
                                  std::byte{0xff}, std::byte{0xff}};
  bytes[12] = static_cast<std::byte>(n >> 24);
  bytes[13] = static_cast<std::byte>((n >> 16) & 0xff);
  bytes[14] = static_cast<std::byte>((n >> 8) & 0xff);
  bytes[15] = static_cast<std::byte>(n & 0xff);
  return netstack::IpAddress::fromV6Bytes(bytes);
}

runtime::Result<netstack::IpAddress> syntheticTable::fake(const std::string& name, bool v6) {
  // The suffix gives each family its own entry and its own seed.
  const std::string key = name + (v6 ? "true" : "false");
  std::lock_guard lock(_mu);
  // Looked up before the capacity check, so names already held keep resolving in a full table.
  if (auto it = _addresses.find(key); it != _addresses.end()) return it->second;
  // _names is keyed by address, so a name asked for in both families uses two of the 32768 places.
  if (_names.size() >= kSyntheticMaxNames) return capacityReached();
  std::uint32_t n = seedOf(key);
  for (std::size_t tries = 0; tries <= kSyntheticMaxNames; ++tries, ++n) {
    const netstack::IpAddress address = candidate(n, v6);
    auto held = _names.find(address);
    if (held == _names.end() || held->second == name) {
      _names[address] = name;
      _addresses.emplace(key, address);
      return address;
    }
  }
  return capacityReached();
}

std::optional<std::string> syntheticTable::nameOf(const netstack::IpAddress& address) const {
  std::lock_guard lock(_mu);
  auto it = _names.find(address.unmapped());
  if (it == _names.end()) return std::nullopt;
  return it->second;
}

}  // namespace korvel::core::split
