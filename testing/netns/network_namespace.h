#pragma once

#include "lib/runtime/result.h"
#include "testing/netns/command.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::testing::netns {

// A network namespace of its own for one test, named uniquely per process and run
// ("kvns-<pid>-<n>"), deleted when the object goes (also when the test failed). Namespaces
// that a crashed earlier run left behind (their process is gone) are deleted when the
// next one is made. Needs root (CAP_SYS_ADMIN, CAP_NET_ADMIN) and the `ip` tool.
class NetworkNamespace {
 public:
  static runtime::Result<std::unique_ptr<NetworkNamespace>> create();
  ~NetworkNamespace();
  NetworkNamespace(const NetworkNamespace&) = delete;
  NetworkNamespace& operator=(const NetworkNamespace&) = delete;

  const std::string& name() const { return _name; }

  // `ip -n <name> <args...>`.
  CommandResult ip(const std::vector<std::string>& args) const;
  // Several `ip` commands in one run (`ip -n <name> -batch -`), one per line; fails with
  // the tool's output when one fails.
  runtime::Error ipBatch(const std::vector<std::string>& lines) const;
  // A program run inside the namespace (`ip netns exec <name> argv...`).
  CommandResult exec(const std::vector<std::string>& argv,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  // Runs fn on a thread of its own that has entered the namespace, and waits for it.
  // Sockets made there stay in the namespace wherever they are used later.
  runtime::Error runInside(const std::function<void()>& fn) const;
  // A socket of the namespace (SOCK_CLOEXEC added), or the failure.
  runtime::Result<int> socket(int domain, int type, int protocol = 0) const;
  // Writes a sysctl of the namespace, the path below /proc/sys with dots or slashes
  // ("net.ipv6.conf.all.accept_ra").
  runtime::Error sysctl(std::string_view key, std::string_view value) const;

  struct PrivateTag {};
  NetworkNamespace(PrivateTag, std::string name) : _name(std::move(name)) {}

 private:
  std::string _name;
};

}  // namespace korvel::testing::netns
