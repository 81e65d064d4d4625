#pragma once

// The synthetic addresses of split names: a name that a split rule names is answered with
// an address of 198.18.0.0/15 (IPv4) or fd20:203:ffff::/48 (IPv6, last 32 bits used), and a
// flow to that address is mapped back to the name. A name's first candidate comes from the
// SHA-256 of its key, so it gets the same address in every start unless another name took
// it first; then the next free successor is used. Entries live as long as the table.

#include "lib/netstack/ip/ip_address.h"
#include "lib/runtime/result.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace korvel::core::split {

inline constexpr std::size_t kSyntheticMaxNames = 32768;
inline constexpr std::string_view kSyntheticV4Range = "198.18.0.0/15";
inline constexpr std::string_view kSyntheticV6Range = "fd20:203:ffff::/48";

// "DNS route capacity reached": the table holds no further name. One shared value, so
// runtime::is(err, syntheticCapacityError()) finds it.
const runtime::Error& syntheticCapacityError();

// The address lies in one of the synthetic ranges (IPv4-mapped taken as IPv4).
bool isSyntheticAddress(const netstack::IpAddress& address);

class syntheticTable {
 public:
  // The synthetic address of a name (lower case, no trailing dot). Fails with "DNS route
  // capacity reached" once 32768 names are held or no candidate is free.
  runtime::Result<netstack::IpAddress> fake(const std::string& name, bool v6);
  // The name an address was handed out for.
  std::optional<std::string> nameOf(const netstack::IpAddress& address) const;

  // The first candidate's seed of a key ("example.comfalse").
  static std::uint32_t seedOf(std::string_view key);
  static netstack::IpAddress candidate(std::uint32_t n, bool v6);

 private:
  mutable std::mutex _mu;
  std::unordered_map<netstack::IpAddress, std::string, netstack::IpAddressHash> _names;
  std::unordered_map<std::string, netstack::IpAddress> _addresses;
};

}  // namespace korvel::core::split
