#pragma once

// The world's three network namespaces and the veth pairs between them: client <->
// provider <-> destination, addressed as WorldSettings says, the provider forwarding
// nothing. Making it first removes whatever a world of the same prefix left behind (its
// namespaces, the processes still in them, the client's resolver file), and a lock file
// keeps two worlds of one prefix from running at once. The client namespace's resolver file
// (/etc/netns/<client>/resolv.conf) names the tunnel's DNS while the object lives.
// Destroying it ends every process still in the namespaces, then removes them and the file.
// Needs root and the `ip` tool.

#include <memory>
#include <string>
#include <vector>

#include "lib/runtime/result.h"
#include "testing/netns/network_namespace.h"
#include "testing/world/world_settings.h"

namespace korvel::testing::world {

class WorldNetwork {
 public:
  static runtime::Result<std::unique_ptr<WorldNetwork>> create(const WorldSettings& settings);
  ~WorldNetwork();
  WorldNetwork(const WorldNetwork&) = delete;
  WorldNetwork& operator=(const WorldNetwork&) = delete;

  const netns::NetworkNamespace& client() const { return *_client; }
  const netns::NetworkNamespace& provider() const { return *_provider; }
  const netns::NetworkNamespace& destination() const { return *_destination; }
  const std::string& resolverFile() const { return _resolverFile; }

  // Removes what a world of these settings left behind; also run by create().
  static void sweep(const WorldSettings& settings);
  // The processes in a namespace (`ip netns pids`), in order, this one left out.
  static std::vector<int> processesIn(const std::string& namespaceName);

 private:
  WorldNetwork() = default;
  runtime::Error build(const WorldSettings& settings);

  WorldSettings _settings;
  int _lock = -1;
  std::string _resolverFile;
  bool _madeNetnsFolder = false;  // /etc/netns did not exist before
  std::unique_ptr<netns::NetworkNamespace> _client;
  std::unique_ptr<netns::NetworkNamespace> _provider;
  std::unique_ptr<netns::NetworkNamespace> _destination;
};

}  // namespace korvel::testing::world
