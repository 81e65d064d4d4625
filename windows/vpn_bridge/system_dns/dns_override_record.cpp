#include "windows/vpn_bridge/system_dns/dns_override_record.h"

namespace korvel::runner::system_dns {

namespace pw = platform::win;

void WriteDnsOverrideRecord(pw::RegistryPort& registry, const std::string& alias,
                            const std::optional<std::string>& staticServers) {
  constexpr auto hive = pw::RegistryHive::localMachine;
  if (staticServers && !staticServers->empty()) {
    registry.setValue(hive, kProductKey, kDnsOverrideServersValue, pw::RegistryValue{*staticServers});
  } else {
    registry.deleteValue(hive, kProductKey, kDnsOverrideServersValue);
  }
  registry.setValue(hive, kProductKey, kDnsOverrideValue,
                    pw::RegistryValue{pw::RegistryBinary(alias.begin(), alias.end())});
}

std::uint32_t DeleteDnsOverride(pw::RegistryPort& registry) {
  constexpr auto hive = pw::RegistryHive::localMachine;
  if (const auto error = registry.openKey(hive, kProductKey, true)) return error;
  registry.deleteValue(hive, kProductKey, kDnsOverrideValue);
  registry.deleteValue(hive, kProductKey, kDnsOverrideServersValue);
  return 0;
}

}  // namespace korvel::runner::system_dns
