/*
 * Builds the card list in an order that matters: copy the allowed entries, add the legacy
 * WireGuard profile, drop what gets no card, then sort.
 */
#include "app/pages/protocol_configs/service_protocols_with_files.h"

#include <algorithm>
#include <optional>

#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/json/json.h"

namespace korvel::app {

namespace {

// The entry made of the service's own legacy profile.
ServiceProtocol legacyWireGuardEntry(const std::string& base64) {
  // Takes the base64 text as the service gave it; decoding it serves only the check before.
  return ServiceProtocol::fromJson(json::Json{{"name", "wireguard"}, {"artefacts", json::Json{{"peer1_conf", base64}}}});
}

bool isWireGuard(const ServiceProtocol& entry) {
  return VPNProtocolFactory::typeFromServiceProtocol(entry) == VPNProtocolType::wireguard;
}

}  // namespace

std::vector<ServiceProtocol> serviceProtocolsWithFiles(const ActiveService& service) {
  std::vector<ServiceProtocol> entries;
  for (const ServiceProtocol& entry : service.serviceProtocols()) {
    if (service.allowsVpnProtocol(entry.identifier())) entries.push_back(entry);
  }

  const std::optional<std::string>& legacy = service.configBase64();
  // Looks at the allowed entries before the filter below, so even a WireGuard entry without files
  // keeps the legacy profile out.
  if (!service.isSharedVpn() && legacy && std::none_of(entries.begin(), entries.end(), isWireGuard)) {
    const std::optional<std::string> profile = VPNProtocolFactory::decodeBase64ToString(*legacy);
    if (profile && VPNProtocolFactory::isValidWireGuardConfig(*profile)) entries.push_back(legacyWireGuardEntry(*legacy));
  }

  std::erase_if(entries, [](const ServiceProtocol& entry) {
    const std::optional<VPNProtocolType> kind = VPNProtocolFactory::typeFromServiceProtocol(entry);
    // Entries of unknown kind have to go before the sort, whose comparison dereferences the kind
    // of both sides.
    if (!kind || *kind == VPNProtocolType::korvelDraxo) return true;
    return entry.artefactKinds().empty() && entry.exportableArtifacts().empty();
  });

  // Stable, so entries that compare equal keep the service's order.
  std::stable_sort(entries.begin(), entries.end(), [](const ServiceProtocol& a, const ServiceProtocol& b) {
    return VPNProtocolFactory::compareProtocolsForDisplay(*VPNProtocolFactory::typeFromServiceProtocol(a),
                                                          *VPNProtocolFactory::typeFromServiceProtocol(b)) < 0;
  });
  return entries;
}

}  // namespace korvel::app
