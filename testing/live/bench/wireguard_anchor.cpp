/*
 * Builds a WireGuard link between the client and provider namespaces and routes its traffic on to
 * the destination. The server end, its forwarding and the destination's return route come first,
 * then the client end with its own routing table. The destructor removes the rule and the return
 * route before dropping the two links, so the world must outlive the anchor.
 */
#include "testing/live/bench/wireguard_anchor.h"

#include <unistd.h>

namespace korvel::testing::live {

using runtime::Error;

namespace {

constexpr const char* kClientAddress = "10.99.0.2";
constexpr const char* kServerAddress = "10.99.0.1";
// Both tunnel addresses must lie in this prefix, since the destination's return route names it.
constexpr const char* kSubnet = "10.99.0.0/24";
constexpr const char* kTable = "1977";
constexpr const char* kListenPort = "51821";

}  // namespace

std::string WireGuardAnchor::unavailable() {
  if (std::string missing = world::wireGuardUnavailable(); !missing.empty()) return missing;
  if (::access("/usr/bin/wireguard-go", X_OK) != 0) {
    return "wireguard-go is not installed (Debian package wireguard-go)";
  }
  return {};
}

runtime::Result<std::unique_ptr<WireGuardAnchor>> WireGuardAnchor::start(const world::World& world) {
  std::unique_ptr<WireGuardAnchor> anchor(new WireGuardAnchor());
  anchor->_world = &world;
  // When a step fails, the destructor runs on the half-built anchor and takes down what exists so
  // far.
  if (Error e = anchor->build(world)) return e;
  return anchor;
}

Error WireGuardAnchor::build(const world::World& world) {
  const world::WorldSettings& s = world.settings();
  const netns::NetworkNamespace& client = world.network().client();
  const netns::NetworkNamespace& provider = world.network().provider();
  const netns::NetworkNamespace& destination = world.network().destination();

  auto clientKeys = world::makeWireGuardKeys();
  if (!clientKeys) return clientKeys.error();
  auto serverKeys = world::makeWireGuardKeys();
  if (!serverKeys) return serverKeys.error();

  // Names of this world's own: wireguard-go's control sockets are the machine's.
  auto server = world::WireGuardLink::create(provider, world::uniqueLinkName("kvbs", s.prefix));
  if (!server) return server.error();
  _server = std::move(*server);
  auto clientLink = world::WireGuardLink::create(client, world::uniqueLinkName("kvbc", s.prefix));
  if (!clientLink) return clientLink.error();
  _client = std::move(*clientLink);
  const std::string& serverDevice = _server->name();
  const std::string& clientDevice = _client->name();

  // The /32 makes the server accept tunnel packets from the client's address alone, and send that
  // address's packets to this peer.
  if (Error e = _server->setConfig("[Interface]\nPrivateKey = " + serverKeys->privateKey + "\nListenPort = " +
                                   kListenPort + "\n\n[Peer]\nPublicKey = " + clientKeys->publicKey +
                                   "\nAllowedIPs = " + kClientAddress + "/32\n")) {
    return e;
  }
  if (Error e = provider.ipBatch({"addr add " + std::string(kServerAddress) + "/24 dev " + serverDevice,
                                  "link set " + serverDevice + " mtu 1420 up"})) {
    return e;
  }
  // Forwarding in from the WireGuard interface and back in from the destination's link only.
  if (Error e = provider.sysctl("net.ipv4.conf." + serverDevice + ".forwarding", "1")) return e;
  if (Error e = provider.sysctl("net.ipv4.conf." + s.providerDestinationLink + ".forwarding", "1")) return e;
  // Without this route the destination would not know that replies to the client's tunnel address
  // go back through the provider.
  if (Error e = destination.ipBatch({"route add " + std::string(kSubnet) + " via " + s.providerDestinationAddress})) {
    return e;
  }

  if (Error e = _client->setConfig("[Interface]\nPrivateKey = " + clientKeys->privateKey + "\n\n[Peer]\nPublicKey = " +
                                   serverKeys->publicKey + "\nEndpoint = " + s.gatewayAddress + ":" + kListenPort +
                                   "\nAllowedIPs = 0.0.0.0/0\n")) {
    return e;
  }
  // The link must be up before a route can name it. The rule matches sockets bound to the
  // interface, and at preference 90 it is consulted before the main table at 32766; other sockets
  // keep the main table's routes.
  if (Error e = client.ipBatch({"addr add " + std::string(kClientAddress) + "/24 dev " + clientDevice,
                                "link set " + clientDevice + " mtu 1420 up",
                                "route add default dev " + clientDevice + " table " + kTable,
                                "rule add oif " + clientDevice + " lookup " + kTable + " pref 90"})) {
    return e;
  }
  return {};
}

WireGuardAnchor::~WireGuardAnchor() {
  if (_world != nullptr && _client) {
    // Neither the rule nor the destination's route belongs to the interface, so both would outlast
    // it. The table's default route goes with the interface.
    _world->network().client().ip({"rule", "del", "oif", _client->name(), "lookup", kTable});
    _world->network().destination().ip({"route", "del", kSubnet});
  }
  // The destination link's forwarding stays: the world's own WireGuard peer and OpenVPN
  // server forward through it too. The interfaces go, and their daemons with them.
  _client.reset();
  _server.reset();
}

}  // namespace korvel::testing::live
