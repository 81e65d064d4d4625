#pragma once

// VPNProtocolFactory: the protocol catalogue's class of static operations. Its only state is
// the service DNS list the proxy engine's preparation reads.
//
//   auto kind = VPNProtocolFactory::typeFromBackendName(" WG ");          // wireguard
//   auto driver = VPNProtocolFactory::createByType(*kind);                // none when it cannot run here
//   auto kinds = VPNProtocolFactory::availableProtocolsForService(service);
//   auto config = VPNProtocolFactory::getConfigForService(service, *kind);  // checked text, or none
//   VPNProtocolFactory::isValidConfigForProtocol(kind, text);             // the one check entry
//
// Kinds, names and drivers are defined in vpn_protocol_factory.cpp and
// windows/create_by_type.cpp; the protocols of a service in protocols_of_service.cpp; a
// service's configuration in service_configuration.cpp; the protocol choice rules in
// protocol_choice.cpp; the check entry in config_check.cpp; every check itself in checks/, one
// file per protocol family, and the numbered text rules (R1 to R21) in
// checks/config_text_rules.cpp; the proxy engine's configuration steps beside the Windows
// engine driver that sends them (windows/proxy_engine_text.cpp, windows/tls_pinning.cpp).
//
// Configuration checks never throw and never log: malformed, oversized or undecodable input
// answers false or none, and the caller treats the configuration as missing. Everything here
// runs on the app's event loop.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/protocol_artifact.h"
#include "app/models/service_protocol.h"
#include "app/services/protocols/trust_tunnel_client_config.h"
#include "app/services/protocols/vpn_protocol.h"
#include "app/services/protocols/vpn_protocol_type.h"
#include "lib/json/json.h"
#include "lib/text/url.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/io/net/ip_address.h"

namespace korvel::app {

// A text that may be absent.
using MaybeText = std::optional<std::string_view>;

class VPNProtocolFactory {
 public:
  // --- Kinds, names, platform and drivers ---

  // Trimmed and lower-cased, then looked up among the aliases and the backend names.
  static std::optional<VPNProtocolType> typeFromBackendName(std::string_view text);
  // An OpenVPN entry served by SoftEther is softether, an IKEv2 entry served by strongSwan
  // strongswan; otherwise the kind of the entry's identifier, else of its name.
  static std::optional<VPNProtocolType> typeFromServiceProtocol(const ServiceProtocol& entry);
  // Thirteen kinds run on this platform; the other six are only known.
  static bool isProtocolSupportedOnPlatform(VPNProtocolType type);
  // As above, and the Draxo kind only while its native engine is not marked missing.
  static bool isProtocolSupportedOnCurrentPlatform(VPNProtocolType type);
  // The kinds the runner brings up through its Xray engine (the proxy family): xray,
  // v2ray, vless, VLESS over XHTTP, shadowsocks, outline and socks5.
  static bool isXrayEngineProtocol(VPNProtocolType type);

  // A new driver bound to the kind: the Draxo driver for korvelDraxo, the Windows engine
  // driver for the other kinds; none when the kind cannot run here now.
  static std::shared_ptr<VPNProtocol> createByType(VPNProtocolType type);

  // --- Protocols of a service (each list once per kind, allowed kinds only, display order) ---

  // The kinds the service names: its legacy WireGuard profile, its selected and main
  // protocol ids, its protocol entries.
  static std::vector<VPNProtocolType> declaredProtocolsForService(const ActiveService& service);
  // The kinds with usable configuration: by artefact kinds for a summary, by extracting the
  // configuration otherwise.
  static std::vector<VPNProtocolType> configuredProtocolsForService(const ActiveService& service);
  // The configured kinds that can run here now.
  static std::vector<VPNProtocolType> availableProtocolsForService(const ActiveService& service);
  static bool hasAnyConfiguredProtocol(const ActiveService& service);
  // The kind of the service's selected protocol id, else of its protocol id.
  static std::optional<VPNProtocolType> servicePreferredProtocol(const ActiveService& service);
  // The asked kind when it is available; else the first available of korvel, wireguard,
  // openvpn, vless, vlessXhttp, xray, v2ray, outlineVpn, shadowsocks, socks5, ikev2Ipsec; else
  // the first available; none when nothing is.
  static std::optional<VPNProtocolType> resolvePreferredProtocol(const ActiveService& service, VPNProtocolType asked);
  // Display order: the leading group (the Draxo kind) first, then by lower-cased display
  // label, korvel sorting as if it were labelled like hysteria and just before it.
  static std::vector<VPNProtocolType> sortProtocolsForDisplay(std::vector<VPNProtocolType> types);
  static int compareProtocolsForDisplay(VPNProtocolType a, VPNProtocolType b);
  // The kinds that lead the protocol menus.
  static const std::vector<VPNProtocolType>& leadingProtocols();

  // --- Protocol choice rules ---

  // After the service moved to another location: the kind selected before when still
  // available; korvel turns into vless when only that is offered; else resolvePreferredProtocol.
  static std::optional<VPNProtocolType> resolveProtocolAfterLocationChange(const ActiveService& service,
                                                                           VPNProtocolType before);
  // The last kind of the leading group in the list, when the list also holds another kind.
  static std::optional<VPNProtocolType> lastLeadingProtocol(const std::vector<VPNProtocolType>& types);

  // --- Configuration of a service ---

  // The IPv4 DNS servers of the service being connected, set by the controller at each
  // connect; the proxy engine's preparation reads them.
  static std::vector<std::string> serviceDnsServers;
  // The checked configuration text of the service for the kind; none when the service does
  // not allow the kind or has no valid configuration for it.
  static std::optional<std::string> getConfigForService(const ActiveService& service, VPNProtocolType type);
  // The checked configuration of one protocol entry for the kind.
  static std::optional<std::string> getConfigFromProtocol(const ServiceProtocol& entry, VPNProtocolType type);
  // The trimmed entries that are IPv4 addresses outside 10.203.0.x (the system's own tunnel
  // adapters), in order.
  static std::vector<std::string> ipv4DnsServers(const std::vector<std::string>& servers);
  // The first of the artefact kinds whose decoded text passes the kind's check.
  static std::optional<std::string> _firstValidDecodedArtefact(const ServiceProtocol& entry, VPNProtocolType type,
                                                               const std::vector<std::string>& keys);
  // The MTU lines for openvpn and softether profiles; other kinds unchanged.
  static std::string _withMobileSafeMtu(VPNProtocolType type, std::string config);

  // --- The check entry ---

  static bool isValidConfigForProtocol(VPNProtocolType type, MaybeText text);

  // --- WireGuard ---

  // An [Interface] with a private key and addresses, at least one [Peer] with a public key,
  // allowed networks and an endpoint, each of the right form.
  static bool isValidWireGuardConfig(MaybeText text);
  // Whether the text holds a PreUp, PostUp, PreDown or PostDown key (in any section, any
  // spelling WireGuard's reader takes): commands the wg-quick family runs.
  static bool wireGuardProfileRunsCommands(std::string_view text);
  // Host prefixes on bare interface addresses; "::/0" added to IPv4-only allowed networks.
  static std::string normalizeWireGuardAddresses(std::string_view text);
  // The trimmed UTF-8 text of a base64 artefact within the artefact bounds; none otherwise.
  static std::optional<std::string> decodeBase64ToString(MaybeText text);

  // --- The numbered text rules the checks share ---

  struct NumberRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
  };
  static bool _isBlank(MaybeText text);                                                     // R1
  static std::optional<std::int64_t> _parseInteger(std::string_view text);                  // R2
  static std::optional<toolkit::io::net::IpAddress> _parseIpLiteral(std::string_view text);  // R3
  static bool _isValidHost(MaybeText text);                                                 // R4
  static bool _isValidEndpoint(MaybeText text);                                             // R5
  static bool _isValidNetwork(std::string_view text);                                       // R6
  static bool _isValidInterfaceAddressList(MaybeText text);                                 // R7
  static bool _isValidWireGuardKey(MaybeText text);                                         // R8
  static bool _isNonBlankString(const json::Json* value);                                   // R10
  static bool _isValidHostValue(const json::Json* value);                                   // R11
  static std::optional<std::uint64_t> _parseUnsigned(std::string_view text, std::uint64_t max);  // R12
  static std::optional<NumberRange> _parseHeaderRange(std::string_view text);               // R13
  static bool _isWireGuardKey(std::string_view text);                                       // R14
  static bool _isValidCpsPacket(std::string_view text);                                     // R15
  static bool _validPortValue(const json::Json* value);                                     // R16
  static bool _isValidUuid(std::string_view text);                                          // R17
  static bool _isValidUuidValue(const json::Json* value);                                   // R18
  static std::optional<std::string> _decodeFlexibleBase64(std::string_view text);           // R19
  static bool _hasCredentialSeparator(std::string_view text);                               // R20
  static bool _hasProxyUriAuthority(const text::Url& link);                                 // R21

  // --- Obfuscated WireGuard (korvel) ---

  static bool isValidKorvelConfig(MaybeText text);

  // --- OpenVPN, SoftEther, certificates ---

  static bool _isValidSafeOpenVpnProfile(MaybeText text);
  static std::optional<std::string> _validatedSoftEtherProfile(const ServiceProtocol& entry);
  // An artefact's verified bytes as strict UTF-8, trimmed.
  static std::optional<std::string> _artifactText(const std::optional<ProtocolArtifact>& artifact);
  static bool _isValidPemCertificate(MaybeText text);
  // "tun-mtu 1300" and "mssfix 1300" appended where the profile has no such line.
  static std::string applyMobileSafeOpenVpnMtu(std::string profile);

  // --- Lightway, IKEv2, TrustTunnel ---

  static std::optional<std::string> _validatedLightwayConfig(const ServiceProtocol& entry);
  static bool _isValidLightwayConfig(MaybeText text);
  static std::optional<std::string> _validatedIkeV2Artifact(const ServiceProtocol& entry);
  static bool _isValidIkeV2CredentialsJson(MaybeText text);
  static bool _isValidUsernamePasswordJson(const json::Json& object);
  static bool _isValidIpsecPorts(std::string_view text);
  static std::optional<TrustTunnelClientConfig> trustTunnelConfigFromRaw(MaybeText text);
  static std::optional<TrustTunnelClientConfig> _parseTrustTunnelToml(std::string_view text);
  static std::optional<TrustTunnelClientConfig> _parseTrustTunnelDeepLink(std::string_view text);
  // The variable-length integer at `position` and the position after it; none when the bytes
  // end early.
  static std::optional<std::pair<std::uint64_t, std::size_t>> _readTrustTunnelVarInt(const crypto::Bytes& bytes,
                                                                                    std::size_t position);

  // --- Proxy family (vless, vlessXhttp, xray, v2ray, shadowsocks, outlineVpn, socks5) ---

  // A proxy engine document (a text beginning with "{") or a share link of the kind, read by
  // the share-link converter as well.
  static bool _isValidProxyConfig(VPNProtocolType type, std::string_view text);
  // A document whose outbounds hold one of the kind's protocols with a usable server.
  static bool _isValidProxyJson(VPNProtocolType type, std::string_view text);
  // An outbound's "settings": the first "vnext" entry (vless, vmess) or "servers" entry
  // (trojan, shadowsocks) with its address, port and user id or password.
  static bool _isValidProxyOutbound(std::string_view protocol, const json::Json& outbound);
  static bool _isValidVmessUri(std::string_view text);
  static bool _isValidShadowsocksUri(std::string_view text);
  // Base64 of "method:password".
  static bool _isValidShadowsocksCredentials(std::string_view userInfo);
  // The share-link converter reads the link into a document that passes _isValidProxyJson.
  static bool _nativeProxyParserAccepts(VPNProtocolType type, std::string_view link);
  // A socks:// link, or key=value lines naming a host and a port.
  static bool _isValidSocksConfig(std::string_view text);
  // A Hysteria client document (lib/hyconf/client_document.h): the client's own keys only,
  // with a server; no TUN adapter, transparent proxy or key the client has not.
  static bool _isValidHysteriaConfig(std::string_view text);

  // --- The proxy engine's configuration (built beside the Windows engine driver, windows/) ---

  // The DNS servers the proxy engine is given: serviceDnsServers, else 8.8.8.8, 9.9.9.9,
  // 77.88.8.8 and 1.1.1.1.
  static std::vector<std::string> fallbackXrayDnsServers();
  // The same, each as "tcp://" + server.
  static std::vector<std::string> socksTcpDnsServers();
  // The document with "dns" set to {"servers": fallbackXrayDnsServers()}; the text unchanged
  // when it is not a JSON object.
  static std::string applyFallbackXrayDns(std::string_view text);
  // Every XHTTP (or split HTTP) outbound whose multiplexing sets no limit gets
  // "maxConnections": 3; the text unchanged, byte for byte, when nothing needs it.
  static std::string applyXhttpXmuxLimit(std::string_view text);
  // A SOCKS key=value sheet as a whole engine document; none without a usable server.
  static std::optional<std::string> socksXrayConfigFromKeyValue(std::string_view text);

  // Where an outbound's TLS server is and the name its handshake carries.
  struct TlsPinTarget {
    std::string host;
    int port = 0;
    std::string serverName;
  };
  // The certificate probe: connecting (name resolution included), then the handshake.
  static constexpr time::Duration kLeafProbeConnectTimeout = std::chrono::seconds(5);
  static constexpr time::Duration kLeafProbeHandshakeTimeout = std::chrono::seconds(6);
  // Every TLS outbound that accepts any certificate ("allowInsecure": true) gets a pin of its
  // server's current leaf certificate ("pinnedPeerCertSha256") in its place, one probe after
  // the other. Fails, rather than let "allowInsecure" through, when an outbound's server
  // cannot be named or probed, with the probe's own error. The text unchanged when nothing
  // asks for it, or when it is no engine document and does not ask for it either.
  static toolkit::async::Future<std::string> pinInsecureTlsCerts(std::string text, toolkit::async::Executor& executor);
  // The first server of the outbound's settings ("vnext", else "servers") with the TLS
  // settings' "serverName" (else the address); none without an address or a port from 1 to
  // 65535. Throws for an address that is not text or a port that is not a number.
  static std::optional<TlsPinTarget> _outboundTlsTarget(const json::Json& outbound, const json::Json& tlsSettings);
  // The SHA-256 of the DER leaf certificate the server presents, in lower-case hexadecimal,
  // whatever certificate it is; fails (and logs) when the probe fails or times out.
  static toolkit::async::Future<std::string> _leafCertSha256(std::string host, int port, std::string sni,
                                                             toolkit::async::Executor& executor);
};

}  // namespace korvel::app
