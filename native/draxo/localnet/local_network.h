#pragma once

// The tunnel host's view of the physical network, as the local network router reads it,
// and the view with the user's DNS overrides attached.

#include "native/draxo/netplatform/socket_protector.h"

#include <memory>
#include <string>

namespace korvel::core::localnet {

class LocalNetwork {
 public:
  virtual ~LocalNetwork() = default;
  // The physical network's DNS servers, comma-separated.
  virtual std::string LocalDNSServers() = 0;
  // Its DNS search suffixes, comma-separated.
  virtual std::string LocalDNSSuffixes() = 0;
  // The interface that carries the physical default route is present.
  virtual bool LocalNetworkUp() = 0;
};

// A view that also carries the user's DNS overrides; only such a view gives a router any.
class LocalDNSOverrideSource {
 public:
  // The raw JSON text of the override list; empty for none.
  virtual std::string LocalDNSOverrides() = 0;

 protected:
  ~LocalDNSOverrideSource() = default;
};

// The socket protector's own local-network operations as a view.
class protectorNetwork final : public LocalNetwork {
 public:
  explicit protectorNetwork(std::shared_ptr<netplatform::SocketProtector> protector)
      : _protector(std::move(protector)) {}
  std::string LocalDNSServers() override { return _protector->LocalDNSServers(); }
  std::string LocalDNSSuffixes() override { return _protector->LocalDNSSuffixes(); }
  bool LocalNetworkUp() override { return _protector->LocalNetworkUp(); }

 private:
  std::shared_ptr<netplatform::SocketProtector> _protector;
};

class configuredLocalNetwork final : public LocalNetwork, public LocalDNSOverrideSource {
 public:
  configuredLocalNetwork(std::shared_ptr<LocalNetwork> network, std::string rules)
      : _network(std::move(network)), rules(std::move(rules)) {}
  std::string LocalDNSServers() override { return _network->LocalDNSServers(); }
  std::string LocalDNSSuffixes() override { return _network->LocalDNSSuffixes(); }
  bool LocalNetworkUp() override { return _network->LocalNetworkUp(); }
  std::string LocalDNSOverrides() override { return rules; }

 private:
  std::shared_ptr<LocalNetwork> _network;
  const std::string rules;
};

}  // namespace korvel::core::localnet
