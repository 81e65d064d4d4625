#pragma once

// VpnProtocolCatalog: the protocols the backend offers ("/protocols"), each with its names,
// the server software behind it, the artefact kinds it delivers and whether it is available,
// orderable, connectable by the app and without IPv6. Read leniently: every text member is
// converted to text, flags are true only for the JSON boolean true.
//
//   VpnProtocolCatalog catalog = VpnProtocolCatalog::fromJson(body["data"]);
//   std::set<std::string> offered = catalogAvailableIds(catalog.canonicalProtocols());

#include <set>
#include <string>
#include <vector>

#include "lib/json/json.h"

namespace korvel::app {

struct VpnProtocolDefinition {
  std::string id;
  std::string displayName;
  std::string artifactProtocol;
  std::string clientProtocol;
  std::string serverImplementation;
  std::string artifactContractVersion;
  std::vector<std::string> aliases;
  std::vector<std::string> artifactKinds;
  bool available = false;
  bool orderable = false;
  bool nativeConnect = false;
  bool ipv6Unsupported = false;
  std::string securityStatus;
  std::string unavailableReasonCode;

  static VpnProtocolDefinition fromJson(const json::Json& object);
  bool isStrongSwanIkeV2() const { return clientProtocol == "ikev2-ipsec" && serverImplementation == "strongswan"; }
  bool isSoftEtherOpenVpn() const { return clientProtocol == "openvpn" && serverImplementation == "softether"; }
};

struct VpnProtocolCatalog {
  std::string defaultProtocolId;
  std::vector<VpnProtocolDefinition> protocols;

  static VpnProtocolCatalog fromJson(const json::Json& object);
  // The catalogue the app assumes when the backend has no catalogue: WireGuard alone.
  static VpnProtocolCatalog wireGuardOnly();
  // One definition per id (the first of each), without those whose id is empty, in order.
  std::vector<VpnProtocolDefinition> canonicalProtocols() const;
};

// The backend names of the definitions both available and orderable; SoftEther over
// OpenVPN counts as "softether", strongSwan IKEv2 as "strongswan"; unknown ids are skipped.
std::set<std::string> catalogAvailableIds(const std::vector<VpnProtocolDefinition>& definitions);
// The backend names, mapped the same way, of the definitions marked as without IPv6.
std::set<std::string> catalogIpv6UnsupportedIds(const std::vector<VpnProtocolDefinition>& definitions);

}  // namespace korvel::app
