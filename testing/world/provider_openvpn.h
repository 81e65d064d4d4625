#pragma once

// The provider's OpenVPN server: Debian's openvpn in server mode in the provider namespace,
// on UDP at the OpenVPN address of the world's settings, its certificate and the device's
// client certificate from the backend's test authority (the server takes clients whose
// certificate the authority signed for client use, and a tls-crypt key made for this
// world), its clients in the settings' OpenVPN network, `redirect-gateway def1` pushed,
// and forwarding to the destination as the node does (in from the server's interface, out
// to the destination's link; the destination routes the clients' network back through the
// provider).
//
//   auto server = ProviderOpenVpn::start(network, settings, folder, authority);
//   std::string profile = (*server)->clientProfile();   // what the backend serves

#include <functional>
#include <memory>
#include <string>

#include "lib/runtime/result.h"
#include "testing/backend/core/test_ca.h"
#include "testing/world/namespace_daemon.h"
#include "testing/world/world_network.h"
#include "testing/world/world_settings.h"

namespace korvel::testing::world {

class ProviderOpenVpn {
 public:
  // What signs the server's and the client's certificates, and the authority's PEM.
  struct Authority {
    std::function<backend::KeyPair(const backend::CertificateRequest&)> issue;
    std::string certificatePem;
  };
  // Why no OpenVPN server can run on this machine, or empty.
  static std::string unavailable();
  // The server's files go in `folder` (made here, removed with the object); it answers once
  // openvpn says its initialisation completed.
  static runtime::Result<std::unique_ptr<ProviderOpenVpn>> start(const WorldNetwork& network,
                                                                 const WorldSettings& settings,
                                                                 const std::string& folder,
                                                                 const Authority& authority);
  ~ProviderOpenVpn();
  ProviderOpenVpn(const ProviderOpenVpn&) = delete;
  ProviderOpenVpn& operator=(const ProviderOpenVpn&) = delete;

  // The device's profile with everything inline: the server's address and port, the
  // authority, the client's certificate and key, the tls-crypt key.
  std::string clientProfile() const;
  static constexpr const char* kDevice = "kvovpn0";
  pid_t pid() const { return _server ? _server->pid() : -1; }

 private:
  ProviderOpenVpn(const WorldNetwork& network, const WorldSettings& settings)
      : _network(network), _settings(settings) {}
  runtime::Error build(const Authority& authority);

  const WorldNetwork& _network;
  WorldSettings _settings;
  std::string _folder;
  std::string _caPem;
  backend::KeyPair _client;
  std::string _tlsCryptKey;
  std::unique_ptr<NamespaceDaemon> _server;
  bool _routed = false;
};

}  // namespace korvel::testing::world
