#pragma once

// Which configuration files of a protocol entry may leave the app: the entry's verified
// artefacts whose kind the protocol's outside clients read, in the entry's order. Files of
// one protocol never leave under another's name: a WireGuard profile is not offered on a
// proxy card, and a protocol whose own profile is missing or fails its check offers nothing
// (an OpenVPN card with certificates but no safe profile, a Lightway, IKEv2 or SoftEther
// entry without a configuration that passes its check).
//
//   std::vector<ProtocolArtifact> files = exportableArtifactsForProtocol(entry, VPNProtocolType::openvpn);
//
// Kinds allowed per protocol kind:
//   korvel, wireguard            "peer_conf", "client_conf", "peer_png", "peer_qr", "peer1_png" and
//                                every "peer<digits>_conf" / "peer<digits>_png"
//   korvelDraxo                  none (the app alone holds its device profile)
//   socks5, shadowsocks, outline "client_url_txt", "return_txt", "client_key_txt"
//   vlessXhttp                   "xhttp_client_url_txt", "vless_xhttp_client_url_txt"
//   vless, v2ray, xray           "client_url_txt", "return_txt", "client_key_txt", "config_json"
//   openvpn                      "client_ovpn", "client_png", "client_conf", "openvpn_log",
//                                "credentials_json", "ca_certificate", "ca_cert", "ca_crt";
//                                none for a SoftEther server; every profile ("client_ovpn",
//                                "client_conf", "openvpn_log") must pass the safe profile check,
//                                and without one left nothing is offered
//   hysteria, openconnect, pptp  "client_url_txt", "client_key_txt", "client_yaml", "client_conf",
//                                "config_json", "credentials_json", "return_txt"
//   lightway                     "client_config_yaml", "client_yaml", "ca_certificate", "ca_cert",
//                                "ca_crt", once the entry has a valid Lightway configuration
//   strongswan, ikev2Ipsec       "credentials_json", "mobileconfig", "client_mobileconfig", once
//                                the entry has a valid IKEv2 artefact
//   softether                    every "*_ovpn", "ca_certificate", "ca_cert", "ca_crt", once the
//                                entry has a valid SoftEther profile
//   trustTunnel                  "trusttunnel_config", "client_url_txt", "return_txt"

#include <vector>

#include "app/models/protocol_artifact.h"
#include "app/models/service_protocol.h"
#include "app/services/protocols/vpn_protocol_type.h"

namespace korvel::app {

// Empty when the entry has no verified artefacts or none that may be exported.
std::vector<ProtocolArtifact> exportableArtifactsForProtocol(const ServiceProtocol& protocol, VPNProtocolType kind);

}  // namespace korvel::app
