#pragma once

// SimLoopbackListeners: the TCP ports on 127.0.0.1 of the simulated host that accept
// connections, a facet of the SimHost. The simulated engines open and close theirs.
//
//   host.facet<SimLoopbackListeners>().listen(10808);
//   makeSimLoopbackProbePort(host)->accepts(10808);   // true

#include <cstdint>
#include <mutex>
#include <set>

namespace korvel::platform::win::sim {

class SimHost;

class SimLoopbackListeners {
 public:
  explicit SimLoopbackListeners(SimHost&) {}

  void listen(std::uint16_t port);
  void close(std::uint16_t port);
  bool listening(std::uint16_t port) const;

 private:
  mutable std::mutex _mutex;
  std::multiset<std::uint16_t> _ports;
};

}  // namespace korvel::platform::win::sim
