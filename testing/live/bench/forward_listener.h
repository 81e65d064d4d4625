#pragma once

// A TCP listener on 127.0.0.1 inside a network namespace that hands every connection it
// accepts to a program of its own, run inside that namespace with the connection as its
// standard input and output (as inetd does). The benchmark runs `ssh -W` this way, so a
// client such as curl reaches the destination through OpenSSH's forwarding, one ssh per
// connection; each run's CPU (user and system, from exec to exit) is kept.
//
//   auto listener = ForwardListener::start(clientNamespace, sshArgv);
//   ... curl --connect-to host:80:127.0.0.1:<listener->port()> ...
//   std::optional<double> cpu = listener->waitCpu(0, 10s);   // the first connection's ssh

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib/runtime/result.h"
#include "testing/netns/network_namespace.h"

namespace korvel::testing::live {

class ForwardListener {
 public:
  // `argv[0]` is an absolute path.
  static runtime::Result<std::unique_ptr<ForwardListener>> start(const netns::NetworkNamespace& ns,
                                                                 std::vector<std::string> argv);
  // Stops accepting and ends (SIGTERM) every program still running.
  ~ForwardListener();
  ForwardListener(const ForwardListener&) = delete;
  ForwardListener& operator=(const ForwardListener&) = delete;

  std::uint16_t port() const { return _port; }
  // Connections accepted so far.
  std::size_t accepted() const;
  // The CPU seconds of the program that served connection `index` (from 0), once it has
  // exited, waiting at most `limit`; nullopt when it did not exit in time or never started.
  std::optional<double> waitCpu(std::size_t index, std::chrono::milliseconds limit);

 private:
  struct Run {
    pid_t pid = -1;
    bool ended = false;
    double cpu = 0;
  };

  ForwardListener() = default;
  void acceptLoop();
  void serve(int connection);

  std::string _ip;
  std::string _namespace;
  std::vector<std::string> _argv;
  int _listenFd = -1;
  std::uint16_t _port = 0;
  std::atomic<bool> _stopping{false};
  std::thread _acceptor;

  mutable std::mutex _mutex;
  std::condition_variable _changed;
  std::vector<Run> _runs;              // under _mutex
  std::vector<std::thread> _waiters;   // under _mutex
};

}  // namespace korvel::testing::live
