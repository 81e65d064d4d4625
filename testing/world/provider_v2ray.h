#pragma once

// The provider's proxy server: Debian's v2ray in the provider namespace with one VMess
// inbound over plain TCP on the OpenVPN address at the settings' v2ray port (the address of
// the service that also carries the OpenVPN server), a user id made for this world, and a
// freedom outbound, which reaches the destination as the node does. The backend serves its
// share link for that service's V2Ray entry, so the client's Xray kind has a real server.
//
//   auto server = ProviderV2ray::start(network, settings, folder);
//   std::string link = (*server)->clientLink();   // "vmess://..." as the backend serves it

#include <memory>
#include <string>

#include "lib/runtime/result.h"
#include "testing/world/namespace_daemon.h"
#include "testing/world/world_network.h"
#include "testing/world/world_settings.h"

namespace korvel::testing::world {

class ProviderV2ray {
 public:
  // Why no v2ray server can run on this machine, or empty.
  static std::string unavailable();
  // The server's configuration goes in `folder` (made here, removed with the object); it
  // answers once the inbound accepts connections.
  static runtime::Result<std::unique_ptr<ProviderV2ray>> start(const WorldNetwork& network,
                                                               const WorldSettings& settings,
                                                               const std::string& folder);
  ~ProviderV2ray();
  ProviderV2ray(const ProviderV2ray&) = delete;
  ProviderV2ray& operator=(const ProviderV2ray&) = delete;

  // The VMess share link of the inbound (TCP, no TLS, AEAD header: alterId 0).
  std::string clientLink() const;
  pid_t pid() const { return _server ? _server->pid() : -1; }

 private:
  ProviderV2ray(const WorldNetwork& network, const WorldSettings& settings) : _network(network), _settings(settings) {}
  runtime::Error build();

  const WorldNetwork& _network;
  WorldSettings _settings;
  std::string _folder;
  std::string _userId;
  std::unique_ptr<NamespaceDaemon> _server;
};

}  // namespace korvel::testing::world
