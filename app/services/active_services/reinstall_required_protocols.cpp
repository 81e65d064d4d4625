#include "app/services/active_services/reinstall_required_protocols.h"

#include <algorithm>

#include "app/services/protocols/vpn_protocol_factory.h"

namespace korvel::app {

std::vector<VPNProtocolType> reinstallRequiredProtocols(const ActiveService& service,
                                                        const std::set<std::string>& catalogAvailableIds) {
  if (!service.canManageInKorvel() || service.configurationSummary() || catalogAvailableIds.empty()) return {};
  const std::vector<VPNProtocolType> configured = VPNProtocolFactory::configuredProtocolsForService(service);
  std::vector<VPNProtocolType> out;
  for (VPNProtocolType kind : allVpnProtocolTypes()) {
    if (!catalogAvailableIds.contains(std::string(backendName(kind)))) continue;
    if (std::find(configured.begin(), configured.end(), kind) != configured.end()) continue;
    out.push_back(kind);
  }
  return out;
}

}  // namespace korvel::app
