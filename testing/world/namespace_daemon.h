#pragma once

// A long-running program of the world started inside one of its namespaces (`ip netns exec
// <namespace> argv...`, which becomes the program), its standard streams on /dev/null, with
// an environment of a PATH alone. The object going ends it: SIGTERM, then SIGKILL after a
// grace, and reaps it.
//
//   auto server = NamespaceDaemon::start(provider, {"/usr/sbin/openvpn", "--config", file});
//   if (!server) ... ;  (*server)->running();  (*server)->pid();

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "lib/runtime/result.h"
#include "testing/netns/network_namespace.h"

namespace korvel::testing::world {

class NamespaceDaemon {
 public:
  static runtime::Result<std::unique_ptr<NamespaceDaemon>> start(const netns::NetworkNamespace& ns,
                                                                 const std::vector<std::string>& argv);
  ~NamespaceDaemon();
  NamespaceDaemon(const NamespaceDaemon&) = delete;
  NamespaceDaemon& operator=(const NamespaceDaemon&) = delete;

  pid_t pid() const { return _pid; }
  // Whether it still runs (an ended one is reaped here).
  bool running();
  // Whether it ends by itself within `limit` (reaped then).
  bool endsWithin(std::chrono::milliseconds limit);

 private:
  explicit NamespaceDaemon(pid_t pid) : _pid(pid) {}
  pid_t _pid;
  bool _reaped = false;
};

}  // namespace korvel::testing::world
