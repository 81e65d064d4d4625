/*
 * Narrows a protocol entry's artefacts to those that may be exported, in stages that only remove.
 * The entry as a whole must first pass `offersFiles`, then `allowed` filters by artefact kind, and
 * last the WireGuard and OpenVPN branches read the profile texts and drop those that fail. The
 * order matters for OpenVPN: whether a profile is left can be judged only after the failing ones
 * are gone. Nothing here keeps state.
 */
#include "app/services/artifact_export/exportable_artifacts.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "app/models/artifact_kind_names.h"
#include "app/services/protocols/vpn_protocol_factory.h"

namespace korvel::app {

namespace {

// Exact, case-sensitive match. `std::begin` and `std::end` let one body serve both the constant
// arrays and braced lists.
template <class Kinds>
bool among(std::string_view kind, const Kinds& kinds) {
  return std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
}
// A braced list gives the template nothing to deduce `Kinds` from, so this overload accepts it.
// The empty `<>` forces the call to the template; without it overload resolution would prefer this
// function and it would call itself forever.
bool among(std::string_view kind, std::initializer_list<std::string_view> kinds) { return among<>(kind, kinds); }

constexpr std::array<std::string_view, 3> kCertificates = {"ca_certificate", "ca_cert", "ca_crt"};
// The OpenVPN kinds that are a client profile; certificates and credentials only go with one.
constexpr std::array<std::string_view, 3> kOpenVpnProfiles = {"client_ovpn", "client_conf", "openvpn_log"};

bool isWireGuardFile(std::string_view kind) {
  return among(kind, {"peer_conf", "client_conf", "peer_png", "peer_qr", "peer1_png"}) || isPeerConfKind(kind) ||
         isPeerPngKind(kind);
}

bool isOpenVpnFile(std::string_view kind) {
  return among(kind, kOpenVpnProfiles) || among(kind, kCertificates) || among(kind, {"client_png", "credentials_json"});
}

// Tries the factory's own validation first. If that finds nothing, a valid bundle ends the search,
// and only an entry without one gets the looser check of a single YAML text.
bool hasLightwayConfiguration(const ServiceProtocol& protocol) {
  if (VPNProtocolFactory::_validatedLightwayConfig(protocol)) return true;
  // The pointer is tested before `isValid()`, since an entry may have no bundle.
  const bool verifiedBundle = protocol.clientArtifactBundle() && protocol.clientArtifactBundle()->isValid();
  if (verifiedBundle) return false;
  const std::optional<std::string> text =
      VPNProtocolFactory::_artifactText(protocol.firstExportableArtifactByKinds({"client_config_yaml", "client_yaml"}));
  return text && VPNProtocolFactory::_isValidLightwayConfig(*text);
}

// Whether the kind may be exported for the protocol; false for every kind of a protocol that
// offers nothing.
bool allowed(const ServiceProtocol& protocol, VPNProtocolType type, std::string_view kind) {
  switch (type) {
    case VPNProtocolType::korvel:
    case VPNProtocolType::wireguard:
      return isWireGuardFile(kind);
    case VPNProtocolType::korvelDraxo:
      return false;
    case VPNProtocolType::socks5:
    case VPNProtocolType::shadowsocks:
    case VPNProtocolType::outlineVpn:
      return among(kind, {"client_url_txt", "return_txt", "client_key_txt"});
    case VPNProtocolType::vlessXhttp:
      return among(kind, {"xhttp_client_url_txt", "vless_xhttp_client_url_txt"});
    case VPNProtocolType::vless:
    case VPNProtocolType::v2ray:
    case VPNProtocolType::xray:
      return among(kind, {"client_url_txt", "return_txt", "client_key_txt", "config_json"});
    case VPNProtocolType::openvpn:
      // The whole protocol is refused for this server, whatever the kind. The comparison is with
      // the lower-case spelling, while the tests expect an entry spelled "SoftEther" to be refused
      // too, so this relies on the form `effectiveServerImplementation()` returns.
      return protocol.effectiveServerImplementation() != "softether" && isOpenVpnFile(kind);
    case VPNProtocolType::hysteria:
    case VPNProtocolType::openconnect:
    case VPNProtocolType::pptp:
      return among(kind, {"client_url_txt", "client_key_txt", "client_yaml", "client_conf", "config_json",
                          "credentials_json", "return_txt"});
    case VPNProtocolType::lightway:
      return among(kind, {"client_config_yaml", "client_yaml"}) || among(kind, kCertificates);
    case VPNProtocolType::strongswan:
    case VPNProtocolType::ikev2Ipsec:
      return among(kind, {"credentials_json", "mobileconfig", "client_mobileconfig"});
    case VPNProtocolType::softether:
      // Matches by suffix, so "client_ovpn" passes and so does any other prefix before "_ovpn".
      return kind.ends_with("_ovpn") || among(kind, kCertificates);
    case VPNProtocolType::trustTunnel:
      return among(kind, {"trusttunnel_config", "client_url_txt", "return_txt"});
  }
  // The switch has no default, so a value without a case ends here and exports nothing.
  return false;
}

// The protocols whose files are offered only once the entry carries a configuration that
// passes its own check.
bool offersFiles(const ServiceProtocol& protocol, VPNProtocolType type) {
  switch (type) {
    case VPNProtocolType::lightway:
      return hasLightwayConfiguration(protocol);
    case VPNProtocolType::strongswan:
    case VPNProtocolType::ikev2Ipsec:
      return VPNProtocolFactory::_validatedIkeV2Artifact(protocol).has_value();
    case VPNProtocolType::softether:
      return VPNProtocolFactory::_validatedSoftEtherProfile(protocol).has_value();
    default:
      return true;
  }
}

}  // namespace

std::vector<ProtocolArtifact> exportableArtifactsForProtocol(const ServiceProtocol& protocol, VPNProtocolType kind) {
  std::vector<ProtocolArtifact> artifacts = protocol.exportableArtifacts();
  // The check sees the full entry, before any kind is removed. When it fails, certificates and
  // other harmless kinds are withheld as well.
  if (artifacts.empty() || !offersFiles(protocol, kind)) return {};
  // `std::erase_if` keeps the remaining elements in their order, which callers rely on.
  std::erase_if(artifacts, [&](const ProtocolArtifact& a) { return !allowed(protocol, kind, a.kind()); });
  if (kind == VPNProtocolType::wireguard || kind == VPNProtocolType::korvel) {
    // A WireGuard profile whose hooks would run commands on the machine of whoever imports
    // it never leaves the app.
    std::erase_if(artifacts, [](const ProtocolArtifact& a) {
      if (!isWireGuardFile(a.kind())) return false;
      const std::optional<std::string> profile = VPNProtocolFactory::_artifactText(a);
      // Erases only when a text was read and it has command hooks. Kinds that are images pass
      // through this step too, so a missing text is no reason to drop one.
      return profile && VPNProtocolFactory::wireGuardProfileRunsCommands(*profile);
    });
    return artifacts;
  }
  if (kind != VPNProtocolType::openvpn) return artifacts;
  // An OpenVPN profile that an outside client would run with unsafe directives never leaves
  // the app, and certificates or credentials alone are no configuration.
  std::erase_if(artifacts, [](const ProtocolArtifact& a) {
    // Certificates, credentials and images are kept for now; the check after this step decides
    // whether they may go out.
    if (!among(a.kind(), kOpenVpnProfiles)) return false;
    const std::optional<std::string> profile = VPNProtocolFactory::_artifactText(a);
    return !profile || !VPNProtocolFactory::_isValidSafeOpenVpnProfile(*profile);
  });
  // With an unsafe "client_ovpn" and a "ca_crt", the step above leaves only "ca_crt", no profile
  // is found, and the result is empty.
  const bool profileLeft = std::any_of(artifacts.begin(), artifacts.end(),
                                       [](const ProtocolArtifact& a) { return among(a.kind(), kOpenVpnProfiles); });
  if (!profileLeft) return {};
  return artifacts;
}

}  // namespace korvel::app
