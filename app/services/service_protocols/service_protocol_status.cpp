#include "app/services/service_protocols/service_protocol_status.h"

#include <algorithm>

#include "app/services/protocols/vpn_protocol_factory.h"

namespace korvel::app {

std::string toString(ServiceProtocolStatus status) {
  switch (status) {
    case ServiceProtocolStatus::ready: return "ServiceProtocolStatus.ready";
    case ServiceProtocolStatus::manual: return "ServiceProtocolStatus.manual";
    case ServiceProtocolStatus::configuring: return "ServiceProtocolStatus.configuring";
    case ServiceProtocolStatus::updateRequired: return "ServiceProtocolStatus.updateRequired";
    case ServiceProtocolStatus::unavailable: return "ServiceProtocolStatus.unavailable";
    case ServiceProtocolStatus::deprecated: return "ServiceProtocolStatus.deprecated";
    case ServiceProtocolStatus::reinstallRequired: return "ServiceProtocolStatus.reinstallRequired";
  }
  return "ServiceProtocolStatus.unavailable";
}

ServiceProtocolStatus serviceProtocolStatus(const ActiveService& service, VPNProtocolType type,
                                            const ServiceProtocol& entry) {
  if (type == VPNProtocolType::pptp) return ServiceProtocolStatus::deprecated;
  if (const auto& bundle = entry.clientArtifactBundle(); bundle && !bundle->isValid()) {
    return bundle->hasSupportedSchema() ? ServiceProtocolStatus::unavailable : ServiceProtocolStatus::updateRequired;
  }
  const std::vector<VPNProtocolType> configured = VPNProtocolFactory::configuredProtocolsForService(service);
  if (std::find(configured.begin(), configured.end(), type) != configured.end()) {
    return VPNProtocolFactory::isProtocolSupportedOnCurrentPlatform(type) ? ServiceProtocolStatus::ready
                                                                          : ServiceProtocolStatus::manual;
  }
  if (entry.hasAnyArtefact()) return ServiceProtocolStatus::manual;
  if (VPNProtocolFactory::servicePreferredProtocol(service) == type) return ServiceProtocolStatus::configuring;
  return ServiceProtocolStatus::unavailable;
}

}  // namespace korvel::app
