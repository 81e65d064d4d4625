#pragma once

// The provider's WireGuard peer: an interface of the world's own name in the provider
// namespace (kernel WireGuard, else wireguard-go), listening on the node's address, with
// keys made for this world, one peer (the test account's device, its keys made here too)
// and forwarding to the destination as the node does: what comes in from the peer is
// forwarded out to the destination's link and the destination routes the peer's addresses
// back through the provider. The client's own link still reaches nothing beyond the
// provider (forwarding is on for the WireGuard interface and the destination's link only).
//
//   auto peer = ProviderWireGuard::start(network, settings);
//   std::string conf = (*peer)->clientConfig();   // what the backend serves to the device

#include <memory>
#include <string>

#include "lib/runtime/result.h"
#include "testing/world/wireguard_link.h"
#include "testing/world/world_network.h"
#include "testing/world/world_settings.h"

namespace korvel::testing::world {

class ProviderWireGuard {
 public:
  static runtime::Result<std::unique_ptr<ProviderWireGuard>> start(const WorldNetwork& network,
                                                                   const WorldSettings& settings);
  ~ProviderWireGuard();
  ProviderWireGuard(const ProviderWireGuard&) = delete;
  ProviderWireGuard& operator=(const ProviderWireGuard&) = delete;

  // The device's configuration in the format the WireGuard tools read: its private key,
  // its tunnel address, the destination's resolver as DNS, the peer with every address
  // allowed and its endpoint on the node's address.
  std::string clientConfig() const;
  const std::string& device() const { return _link->name(); }
  pid_t daemonPid() const { return _link->daemonPid(); }

 private:
  ProviderWireGuard(const WorldNetwork& network, const WorldSettings& settings)
      : _network(network), _settings(settings) {}
  runtime::Error build();

  const WorldNetwork& _network;
  WorldSettings _settings;
  WireGuardKeys _server;
  WireGuardKeys _device;
  std::unique_ptr<WireGuardLink> _link;
  bool _routed = false;
};

}  // namespace korvel::testing::world
