#pragma once

// Names and addresses of the embedded default world, every one a setting with a default.
//
//   client namespace  <prefix>-client       kv-uplink   10.77.0.2/24, default via 10.77.0.1 metric 25
//   provider          <prefix>-provider     kv-client   10.77.0.1/24     (the client's gateway)
//                                           lo          203.0.113.10/32  (the node's SSH address,
//                                                                         WireGuard on UDP 51820)
//                                           lo          203.0.113.30/32  (the OpenVPN server)
//                                           lo          203.0.113.80/32  (the backend)
//                                           kv-dest     198.51.100.1/24  (where the node dials from)
//                                           kvwg<hash>  10.98.0.1/24     (the WireGuard peer)
//                                           kvovpn0     10.97.0.1/24     (the OpenVPN server)
//   destination       <prefix>-destination  kv-provider 198.51.100.2/24  (web, UDP echo, DNS)
//
// The provider forwards nothing between the client's link and the others, so the
// destination is reachable only through the node or the provider's WireGuard and OpenVPN
// tunnels; the root namespace gets no address, link or route. The client's own
// network is private, as a home network is; the backend and the destination have addresses
// outside the private ranges (documentation ranges, which lead nowhere), since the tunnel
// sends private destinations to the local network directly, never through the node.

#include <cstdint>
#include <string>
#include <vector>

namespace korvel::testing::world {

struct WorldSettings {
  // Namespaces are "<prefix>-client", "<prefix>-provider" and "<prefix>-destination"; a new
  // world first removes what an earlier world of the same prefix left behind.
  std::string prefix = "korvel";

  std::string clientLink = "kv-uplink";
  std::string providerClientLink = "kv-client";
  std::string providerDestinationLink = "kv-dest";
  std::string destinationLink = "kv-provider";
  int linkPrefixLength = 24;

  std::string clientAddress = "10.77.0.2";
  std::string gatewayAddress = "10.77.0.1";
  std::string nodeAddress = "203.0.113.10";
  std::uint16_t nodePort = 22;
  std::string backendAddress = "203.0.113.80";
  std::uint16_t backendPort = 8443;
  std::string providerDestinationAddress = "198.51.100.1";
  std::string destinationAddress = "198.51.100.2";

  // On the backend's address: the latency probe target every catalogue package's
  // "probe_url" names (one path per package, each answering after its own delay, so the
  // first package is the clear best), and the speed-test point its leases name.
  std::uint16_t probePort = 8444;
  std::uint16_t speedPointPort = 19443;
  // The probe target's delay of the n-th catalogue package (from 0) is n times this.
  int probeDelayStepMs = 40;

  // The outside tools' servers of the provider (provider_wireguard.h, provider_openvpn.h),
  // made when `outsideTunnels` is on and the tools are installed: a WireGuard peer listening
  // on the node's address, its tunnel addresses in wireGuardNetwork/wireGuardPrefixLength (the
  // peer the first, the device the second), and an OpenVPN server on an address of its own
  // (the OpenVPN service's summary address), its clients in openVpnNetwork. The backend
  // serves their configurations for these two services of the test account.
  bool outsideTunnels = true;
  std::uint16_t wireGuardPort = 51820;
  std::string wireGuardNetwork = "10.98.0.0";
  std::string wireGuardPeerAddress = "10.98.0.1";
  std::string wireGuardClientAddress = "10.98.0.2";
  int wireGuardPrefixLength = 24;
  std::string wireGuardService = "1001";
  std::string openVpnAddress = "203.0.113.30";
  std::uint16_t openVpnPort = 1194;
  std::string openVpnNetwork = "10.97.0.0";
  int openVpnPrefixLength = 24;
  std::string openVpnService = "1003";
  // The provider's v2ray server (provider_v2ray.h), made with the other two when v2ray is
  // installed: VMess over TCP on the OpenVPN address at this port; the backend serves its
  // share link for the V2Ray entry of this service.
  std::uint16_t v2rayPort = 10086;
  std::string v2rayService = "1003";

  std::uint16_t httpPort = 80;
  std::uint16_t httpsPort = 443;
  std::uint16_t dnsPort = 53;
  // The one name the destination's resolver answers (with destinationAddress).
  std::string destinationName = "destination.korvel.test";
  // Public host names the destination's resolver also answers with destinationAddress (the
  // connection check's public probe names); empty: it answers them "no such name".
  std::vector<std::string> publicProbeNames = {"www.google.com", "www.microsoft.com", "www.apple.com"};
  // Host names a block rule of the world's block service (world_blocking.h) sends to
  // "block"; the destination's resolver answers them with destinationAddress. Empty: the
  // world has no such service.
  std::vector<std::string> blockedHosts;
  // The "loc" of the destination's exit trace ("/cdn-cgi/trace").
  std::string traceCountry = "XX";
  // The resolver the tunnel serves inside the client, as the backend's profiles name it;
  // the client namespace's resolv.conf names it while the world runs.
  std::string tunnelDns = "10.203.0.1";

  // The node's sshd as a benchmark runs it: forwarding allowed (`ssh -W` to the
  // destination, beside the tunnel) and its log level ("ERROR", so that logging does not set
  // the pace); empty: the harness's own. A world a client uses otherwise keeps forwarding off.
  bool nodeAllowsForwarding = false;
  std::string nodeLogLevel;

  // The features of the Draxo feature grant the backend gives the test account's Draxo
  // service `draxoService` (a decimal id, as the grant routes take), e.g. {"v2",
  // "d2_hybrid"}: "v2" races protocol 2 against protocol 1, with "d2_hybrid" the automatic
  // mode runs the hybrid pool. Empty: a grant of no features, so the tunnel runs protocol 1
  // alone.
  std::vector<std::string> draxoFeatures;
  std::string draxoService = "1001";

  // The test account starts with the fixtures' saved free configuration; false: with none,
  // as an account that never set up the free tier (its capabilities then say so).
  bool freeSavedConfiguration = true;

  // The flow the backend's test drive offers a signed-out user: "A", "B" or "C".
  std::string nopayFlow = "A";

  // How long the tunnel of a client started in the world is idle before the tunnel core's
  // battery saver parks its spare carriers, in milliseconds; 0: the core's own delay.
  std::uint32_t saverParkAfterMs = 0;

  // The folder the world's own folder "<prefix>-world" is made in (it keeps the
  // authority's PEM, the destination's certificate and the node's folders); empty: /tmp.
  // That folder alone is removed with the world, and by the next world of the prefix.
  std::string workDir;

  std::string wireGuardSubnet() const { return wireGuardNetwork + "/" + std::to_string(wireGuardPrefixLength); }
  std::string openVpnSubnet() const { return openVpnNetwork + "/" + std::to_string(openVpnPrefixLength); }
  std::string clientNamespace() const { return prefix + "-client"; }
  std::string providerNamespace() const { return prefix + "-provider"; }
  std::string destinationNamespace() const { return prefix + "-destination"; }
  std::string workFolder() const { return (workDir.empty() ? std::string("/tmp") : workDir) + "/" + prefix + "-world"; }
};

// The defaults with what the environment sets: KORVEL_WORLD_PREFIX, KORVEL_WORLD_CLIENT_ADDRESS,
// KORVEL_WORLD_GATEWAY_ADDRESS, KORVEL_WORLD_NODE_ADDRESS, KORVEL_WORLD_NODE_PORT, KORVEL_WORLD_BACKEND_ADDRESS,
// KORVEL_WORLD_BACKEND_PORT, KORVEL_WORLD_PROVIDER_DESTINATION_ADDRESS,
// KORVEL_WORLD_DESTINATION_ADDRESS, KORVEL_WORLD_HTTP_PORT, KORVEL_WORLD_HTTPS_PORT,
// KORVEL_WORLD_DNS_PORT, KORVEL_WORLD_DESTINATION_NAME, KORVEL_WORLD_PUBLIC_PROBE_NAMES (comma-separated;
// "-" for none), KORVEL_WORLD_BLOCKED_HOSTS (comma-separated), KORVEL_WORLD_TRACE_COUNTRY, KORVEL_WORLD_TUNNEL_DNS,
// KORVEL_WORLD_DRAXO_FEATURES (comma-separated, e.g. "v2,d2_hybrid"), KORVEL_WORLD_FREE_SAVED_CONFIG ("0": none),
// KORVEL_WORLD_DIR, KORVEL_WORLD_PROBE_PORT, KORVEL_SPEED_POINT_PORT (the app reads the same
// one), KORVEL_WORLD_SAVER_PARK_AFTER_MS, KORVEL_WORLD_OUTSIDE_TUNNELS ("0": none),
// KORVEL_WORLD_WIREGUARD_PORT, KORVEL_WORLD_OPENVPN_ADDRESS, KORVEL_WORLD_OPENVPN_PORT,
// KORVEL_WORLD_NOPAY_FLOW ("A", "B" or "C").
// `prefix` is the default of KORVEL_WORLD_PREFIX.
WorldSettings worldSettingsFromEnvironment(const std::string& prefix = "korvel");

}  // namespace korvel::testing::world
