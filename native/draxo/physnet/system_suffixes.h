#pragma once

// The system-wide DNS suffixes: the values of the resolver parameters and of the resolver
// policy, read through a registry reader.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::core::physnet {

struct SystemKey {
  std::string_view path;  // under HKEY_LOCAL_MACHINE
  std::array<std::string_view, 3> values;
};

// Read in this order, each key's values in this order.
inline constexpr std::array<SystemKey, 2> SystemKeys = {{
    {"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters", {"Domain", "NV Domain", "SearchList"}},
    {"SOFTWARE\\Policies\\Microsoft\\Windows NT\\DNSClient", {"Domain", "NV Domain", "SearchList"}},
}};

// A string value of a key, or nothing when the key or value is absent or not a string.
using RegistryReader = std::function<std::optional<std::string>(std::string_view path, std::string_view name)>;

// Every present value split at commas, spaces and semicolons, empty pieces dropped, in
// order; nothing de-duplicated, lower-cased or validated.
std::vector<std::string> SystemSuffixes(const RegistryReader& read);

}  // namespace korvel::core::physnet
