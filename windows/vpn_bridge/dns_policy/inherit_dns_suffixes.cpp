#include "windows/vpn_bridge/dns_policy/inherit_dns_suffixes.h"

#include <string>

#include "windows/vpn_bridge/dns_policy/interface_dns_suffixes.h"

namespace korvel::runner::dns_policy {

namespace pw = platform::win;

void InheritDnsSuffixes(pw::IpHelperPort& ip, system_dns::InterfaceDns& dns, DnsPolicyState& state,
                        const BridgeLogSink& log, pw::InterfaceLuid adapter, pw::InterfaceIndex physicalIndex,
                        pw::InterfaceIndex adapterIndex) {
  const auto write = [&log](const std::string& line) {
    if (log) log(line);
  };
  state.adapterSuffixesSet = false;

  pw::InterfaceLuid physical = 0;
  if (physicalIndex != 0 && physicalIndex != adapterIndex) {
    if (const auto converted = ip.indexToLuid(physicalIndex); converted.ok()) physical = converted.value;
  }
  if (physical == 0 || physical == adapter) {
    write("step4: no physical interface to take DNS suffixes from");
    return;
  }

  const auto read = ReadInterfaceDnsSuffixes(ip, physical);
  const std::string index = std::to_string(physicalIndex);
  if (read.status != 0 || read.suffixes.primary.empty()) {
    write("step4: physical interface " + index + " has no DNS suffix");
    return;
  }

  const std::uint32_t result = ApplyAdapterDnsSuffixes(dns, adapter, read.suffixes);
  state.adapterSuffixesSet = true;
  if (result != 0) {
    write("WARNING: could not give the adapter the local DNS suffixes (" + std::to_string(result) + ")");
    return;
  }
  std::string line = "step4: adapter DNS suffixes from interface " + index + ": " + read.suffixes.primary;
  for (const auto& entry : read.suffixes.list) line += "," + entry;
  write(line);
}

}  // namespace korvel::runner::dns_policy
