/*
 * Sets up a WireGuard interface in the provider namespace with one peer, and writes the matching
 * configuration for that peer's device. build makes both key pairs first, since each side's text
 * needs its own private key and the other's public key; clientConfig later reads the same pairs.
 * The route back from the destination is undone separately from the interface, as it lies in
 * another namespace.
 */
#include "testing/world/provider_wireguard.h"

namespace korvel::testing::world {

using runtime::Error;

runtime::Result<std::unique_ptr<ProviderWireGuard>> ProviderWireGuard::start(const WorldNetwork& network,
                                                                             const WorldSettings& settings) {
  std::unique_ptr<ProviderWireGuard> peer(new ProviderWireGuard(network, settings));
  if (Error e = peer->build()) return e;
  return peer;
}

Error ProviderWireGuard::build() {
  const WorldSettings& s = _settings;
  const netns::NetworkNamespace& provider = _network.provider();
  auto server = makeWireGuardKeys();
  if (!server) return server.error();
  _server = *server;
  auto device = makeWireGuardKeys();
  if (!device) return device.error();
  _device = *device;

  auto link = WireGuardLink::create(provider, uniqueLinkName("kvwg", s.prefix));
  if (!link) return link.error();
  _link = std::move(*link);
  const std::string name = _link->name();
  // The peer's /32 does double duty: WireGuard accepts only packets with that source from the
  // device, and sends packets for that address to it.
  if (Error e = _link->setConfig("[Interface]\nPrivateKey = " + _server.privateKey + "\nListenPort = " +
                                 std::to_string(s.wireGuardPort) + "\n\n[Peer]\nPublicKey = " + _device.publicKey +
                                 "\nAllowedIPs = " + s.wireGuardClientAddress + "/32\n")) {
    return e;
  }
  if (Error e = provider.ipBatch({"addr add " + s.wireGuardPeerAddress + "/" +
                                      std::to_string(s.wireGuardPrefixLength) + " dev " + name,
                                  "link set " + name + " mtu 1420 up"})) {
    return e;
  }
  if (Error e = provider.sysctl("net.ipv4.conf." + name + ".forwarding", "1")) return e;
  // The setting counts for packets that arrive on the named interface, so the device's requests
  // need the one above and the destination's answers need this one.
  if (Error e = provider.sysctl("net.ipv4.conf." + s.providerDestinationLink + ".forwarding", "1")) return e;
  if (Error e = _network.destination().ipBatch(
          {"route add " + s.wireGuardSubnet() + " via " + s.providerDestinationAddress})) {
    return e;
  }
  // Set only once the route is in, so the destructor of a failed build leaves the destination's
  // routes alone.
  _routed = true;
  return {};
}

std::string ProviderWireGuard::clientConfig() const {
  const WorldSettings& s = _settings;
  return "[Interface]\nPrivateKey = " + _device.privateKey + "\nAddress = " + s.wireGuardClientAddress +
         "/32\nDNS = " + s.destinationAddress + "\n\n[Peer]\nPublicKey = " + _server.publicKey +
         "\nAllowedIPs = 0.0.0.0/0\nEndpoint = " + s.nodeAddress + ":" + std::to_string(s.wireGuardPort) +
         "\nPersistentKeepalive = 25\n";
}

ProviderWireGuard::~ProviderWireGuard() {
  if (_routed) _network.destination().ip({"route", "del", _settings.wireGuardSubnet()});
  _link.reset();
}

}  // namespace korvel::testing::world
