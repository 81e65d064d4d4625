#pragma once

// The embedded default world: a client namespace for korvel_vpn, a provider namespace with
// the test backend and sshd with the test Draxo node (and a WireGuard peer and an OpenVPN
// server for the outside tools), and a destination namespace that only those reach, with a
// web server (HTTP and HTTPS), a UDP echo and a DNS resolver answering the destination's name. The backend serves the test account's Draxo service for
// this node (its host key pinned), and every enrolment authorises the enrolled device key
// with the node and makes its node user. Everything but sshd runs in this process.
//
//   auto world = World::create(worldSettingsFromEnvironment());
//   if (!world) ... world.error().message();
//   std::cout << (*world)->describe();                 // what a client needs to know
//   (*world)->probeTarget(); (*world)->speedPoint();   // the best-location test's peers
//   (*world)->stopNode(); (*world)->startNode();       // the node dies and comes back
//
// Destroying it stops every server, ends every process still in its namespaces and removes
// the namespaces, the client's resolver file and the work folder.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib/runtime/result.h"
#include "testing/world/node_accounts.h"
#include "testing/world/provider_openvpn.h"
#include "testing/world/provider_v2ray.h"
#include "testing/world/provider_wireguard.h"
#include "testing/world/world_network.h"
#include "testing/world/world_settings.h"

namespace korvel::core::e2e {
class DnsTestServer;
class TcpServer;
class UdpEchoServer;
}  // namespace korvel::core::e2e

namespace korvel::testing::backend {
class BackendServer;
}
namespace korvel::testing::draxo_node {
class DraxoNodePeer;
}

namespace korvel::testing::speed_point {
class ProbeTarget;
class SpeedPointServer;
}  // namespace korvel::testing::speed_point

namespace korvel::testing::world {

class DestinationWeb;

class World {
 public:
  static runtime::Result<std::unique_ptr<World>> create(const WorldSettings& settings);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  const WorldSettings& settings() const { return _settings; }
  const WorldNetwork& network() const { return *_network; }
  backend::BackendServer& backend() { return *_backend; }
  // "address:port" of the backend, for KORVEL_BACKEND_ADDRESS.
  std::string backendAddress() const;
  // The test authority's PEM: the backend's and the destination's HTTPS chain to it.
  std::string caFile() const;
  // The key pin (base64 SHA-256 of its SubjectPublicKeyInfo) of the destination's HTTPS
  // certificate, for a client told to trust that one key.
  const std::string& destinationPin() const { return _destinationPin; }
  std::uint16_t udpEchoPort() const;
  // The catalogue's latency probe target and the speed-test point, on the backend's address.
  speed_point::ProbeTarget& probeTarget() { return *_probeTarget; }
  speed_point::SpeedPointServer& speedPoint() { return *_speedPoint; }

  // The node's sshd dies (every connection killed) and its address refuses connections,
  // until startNode(); the node's keys and authorised devices stay. Any thread may call
  // them (a trouble-shooter's fix starts the node on the backend's thread).
  void stopNode();
  runtime::Error startNode();
  bool nodeRunning() const;
  // The node also listens on every extra Draxo port a service's saved port plan names (the
  // backend's profiles then name such a port when the client asks for it), and stops
  // listening on one the plans no longer name. The ports it listens on beside its own.
  std::vector<std::uint16_t> nodeExtraPorts() const;
  // The node's own port refuses connections and every tunnel through it ends, as when the
  // client's network blocks that port; its extra ports stay open. openNodePort undoes it
  // (while the node runs, it listens there again at once).
  void closeNodePort();
  runtime::Error openNodePort();

  // What OpenSSH's client logs in to the node's sshd with: the user and the key file
  // (authorised for that user); the node's address and port are the settings'.
  std::string nodeLoginUser() const;
  std::string nodeLoginKeyFile() const;

  // The provider's WireGuard peer and OpenVPN server (settings().outsideTunnels), whose
  // configurations the backend serves for the WireGuard and the OpenVPN service
  // (settings().wireGuardService, openVpnService) in place of the fixture's text. Null when
  // they were not made; outsideTunnelsUnavailable() then says why (empty when they run).
  const ProviderWireGuard* wireGuardPeer() const { return _wireGuard.get(); }
  const ProviderOpenVpn* openVpnServer() const { return _openVpn.get(); }
  const std::string& outsideTunnelsUnavailable() const { return _outsideTunnelsMissing; }
  // The provider's v2ray server (provider_v2ray.h), made beside them when v2ray is
  // installed; the backend serves its link for settings().v2rayService. Null when it was not
  // made; v2rayUnavailable() then says why.
  const ProviderV2ray* v2rayServer() const { return _v2ray.get(); }
  const std::string& v2rayUnavailable() const { return _v2rayMissing; }

  // Where the destination's requests, UDP datagrams and DNS queries came from.
  std::vector<std::string> webPeers() const;
  std::size_t udpSenders() const;
  std::vector<std::string> dnsAsked() const;

  // "key=value" lines, one a line: backend, ca, the namespaces, the node, the destination's
  // address, name and ports, the tunnel's DNS; with blocked hosts, the block service and
  // those hosts (world_blocking.h).
  std::string describe() const;

 private:
  World() = default;
  runtime::Error build();
  // The probe target and the speed point, and the catalogue and leases that name them.
  runtime::Error startProbePeers();
  // The WireGuard peer, the OpenVPN server and the v2ray server, their configurations
  // served; a missing tool leaves them out (with the reason kept), any other failure fails
  // the world.
  runtime::Error startOutsideTunnels();
  // A service's saved plan named these extra Draxo ports (on the backend's thread).
  void takePortPlan(const std::string& serviceId, const std::vector<int>& ports);
  // Relays on the extra ports of every service's plan, none on ports no plan names; with
  // _nodeMutex held and the node running.
  void listenOnExtraPorts();
  // The relay on the node's own port; with _nodeMutex held.
  runtime::Error listenOnOwnPort();

  WorldSettings _settings;
  std::string _workFolder;
  // Declared in the order they are made; they go in reverse.
  std::unique_ptr<WorldNetwork> _network;
  std::unique_ptr<NodeAccounts> _accounts;
  std::unique_ptr<draxo_node::DraxoNodePeer> _node;
  mutable std::mutex _nodeMutex;  // guards the relays and the node's stops and starts
  std::unique_ptr<core::e2e::TcpServer> _relay;  // on the node's own port
  bool _running = false;
  bool _ownPortClosed = false;
  std::map<std::string, std::vector<int>> _planPorts;                    // by service
  std::map<std::uint16_t, std::unique_ptr<core::e2e::TcpServer>> _extraRelays;  // by port
  std::unique_ptr<backend::BackendServer> _backend;
  std::unique_ptr<speed_point::ProbeTarget> _probeTarget;
  std::unique_ptr<speed_point::SpeedPointServer> _speedPoint;
  std::unique_ptr<ProviderWireGuard> _wireGuard;
  std::unique_ptr<ProviderOpenVpn> _openVpn;
  std::string _outsideTunnelsMissing;
  std::unique_ptr<ProviderV2ray> _v2ray;
  std::string _v2rayMissing;
  std::string _destinationPin;
  std::unique_ptr<DestinationWeb> _http;
  std::unique_ptr<DestinationWeb> _https;
  std::unique_ptr<core::e2e::DnsTestServer> _dns;
  std::unique_ptr<core::e2e::UdpEchoServer> _udpEcho;
};

}  // namespace korvel::testing::world
