#pragma once

// The record of a DNS override under HKEY_LOCAL_MACHINE\SOFTWARE\KorvelVPN, written before
// an adapter's servers change so that a later run can undo the override after a crash:
//   "DnsOverride"         REG_BINARY, the adapter's alias in the ANSI code page, nothing else;
//   "DnsOverrideServers"  REG_SZ, the static server list the adapter had before ("8.8.4.4,1.0.0.1"),
//                         absent when its servers were automatic.
// A record without the second value is undone to automatic servers.
//
//   WriteDnsOverrideRecord(registry, "Ethernet", std::nullopt);   // it was automatic
//   DeleteDnsOverride(registry);

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win/registry/registry_port.h"

namespace korvel::runner::system_dns {

inline constexpr const char* kProductKey = "SOFTWARE\\KorvelVPN";
inline constexpr const char* kDnsOverrideValue = "DnsOverride";
inline constexpr const char* kDnsOverrideServersValue = "DnsOverrideServers";

// The alias is read back only when it has 1 to 256 bytes; at most 512 are read.
inline constexpr std::size_t kDnsOverrideReadBytes = 512;
inline constexpr std::size_t kDnsOverrideMaxAliasBytes = 256;
// Room for a static list of many IPv4 servers, as UTF-16 with its zero.
inline constexpr std::size_t kDnsOverrideServersReadBytes = 1024;

// The servers value first, so a record never names an adapter without what it had. Write
// errors are ignored: the override then goes on without a record.
void WriteDnsOverrideRecord(platform::win::RegistryPort& registry, const std::string& alias,
                            const std::optional<std::string>& staticServers);

// Deletes both values; the key's open error, or 0.
std::uint32_t DeleteDnsOverride(platform::win::RegistryPort& registry);

}  // namespace korvel::runner::system_dns
