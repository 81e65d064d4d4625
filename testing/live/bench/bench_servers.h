#pragma once

// The destination's end of the benchmark: plain TCP services with no limit of their own,
// listening on every address of the namespace they start in, one port each from a base.
//   source  the client names a count (8 bytes, big-endian); that many bytes come back from
//           a block made before any clock starts, then the server ends its side
//   sink    reads to the end of the client's side, then answers the count it read (8 bytes)
//   echo    writes back whatever comes, as it comes
//   hello   answers the client's first byte with one byte, then ends the connection: the
//           client speaks first, as in HTTP and TLS (a server that speaks first meets
//           sshd's Nagle behind its channel-open answer and a delayed acknowledgement, a
//           40 ms stall in every connection OpenSSH forwards)
// Every accepted socket has Nagle's algorithm off. Each source, sink and echo connection
// is served on a thread of its own; hello connections by the acceptor.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lib/runtime/result.h"
#include "testing/netns/network_namespace.h"

namespace korvel::testing::live {

enum class BenchService { source, sink, echo, hello };

class BenchServers {
 public:
  static runtime::Result<std::unique_ptr<BenchServers>> start(const netns::NetworkNamespace& ns,
                                                              std::uint16_t basePort);
  // Stops accepting and ends every connection still served.
  ~BenchServers();
  BenchServers(const BenchServers&) = delete;
  BenchServers& operator=(const BenchServers&) = delete;

  std::uint16_t port(BenchService service) const { return _base + static_cast<std::uint16_t>(service); }

 private:
  struct Connection {
    int fd = -1;
    std::thread thread;
    std::atomic<bool> done{false};
  };

  BenchServers() = default;
  void acceptLoop();
  void serve(BenchService service, int fd);
  void serveSource(int fd) const;
  void reapFinished();

  std::uint16_t _base = 0;
  std::vector<int> _listeners;  // one per service, in the order of BenchService
  std::vector<char> _block;     // what a source sends, over and over
  std::atomic<bool> _stopping{false};
  std::thread _acceptor;
  std::mutex _mutex;
  std::list<Connection> _connections;  // under _mutex
};

}  // namespace korvel::testing::live
