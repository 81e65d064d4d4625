#include "windows/vpn_bridge/system_dns/startup_dns_restore.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/text/split.h"
#include "platform/win/errors/win32_error.h"
#include "windows/vpn_bridge/routes/interface_lookup.h"
#include "windows/vpn_bridge/system_dns/dns_override_record.h"

namespace korvel::runner::system_dns {

namespace pw = platform::win;

namespace {

constexpr auto kHive = pw::RegistryHive::localMachine;

bool aliasAcceptable(const pw::RegistryBinary& bytes) {
  if (bytes.empty() || bytes.size() > kDnsOverrideMaxAliasBytes) return false;
  constexpr std::string_view forbidden = "\"%&<>^|";
  for (const std::uint8_t byte : bytes) {
    if (byte < 32 || forbidden.find(static_cast<char>(byte)) != std::string_view::npos) return false;
  }
  return true;
}

// The static list the record keeps, or nullopt (automatic) when there is none usable.
std::optional<std::vector<std::string>> recordedServers(pw::RegistryPort& registry) {
  const auto value = registry.queryValue(kHive, kProductKey, kDnsOverrideServersValue, kDnsOverrideServersReadBytes);
  if (value.error != 0) return std::nullopt;
  const auto* text = std::get_if<std::string>(&value.value);
  if (!text || text->empty()) return std::nullopt;
  std::vector<std::string> servers;
  for (const auto part : text::split(*text, ',')) servers.emplace_back(part);
  return servers;
}

}  // namespace

bool RestoreDnsOverride(pw::RegistryPort& registry, pw::IpHelperPort& ip, InterfaceDns& dns) {
  if (registry.openKey(kHive, kProductKey, false) != 0) return false;
  const auto record = registry.queryValue(kHive, kProductKey, kDnsOverrideValue, kDnsOverrideReadBytes);
  if (record.error == code(pw::Win32Error::fileNotFound)) {
    // A servers value without its record is what a crash between the two writes leaves.
    registry.deleteValue(kHive, kProductKey, kDnsOverrideServersValue);
    return false;
  }
  const auto* bytes = std::get_if<pw::RegistryBinary>(&record.value);
  if (record.error != 0 || !bytes) {
    DeleteDnsOverride(registry);
    return false;
  }
  bool reset = false;
  if (aliasAcceptable(*bytes)) {
    const std::string alias(bytes->begin(), bytes->end());
    if (const auto luid = routes::ResolveInterfaceLuid(ip, alias); luid != 0) {
      const auto servers = recordedServers(registry);
      // A list of which nothing is an IPv4 address restores to automatic servers.
      if (servers && dns.SetInterfaceDnsServers(luid, *servers) == 0) {
        reset = true;
      } else {
        reset = dns.ClearInterfaceNameServers(luid) == 0;
      }
    }
  }
  DeleteDnsOverride(registry);
  return reset;
}

}  // namespace korvel::runner::system_dns
