#pragma once

// LoopbackProbePort: whether a TCP listener on 127.0.0.1 accepts connections now. An engine
// that offers a local SOCKS listener is waited for with it: one plain connect, closed at
// once, that fails at once while nothing listens.
//
//   auto probe = makeLinuxLoopbackProbePort();
//   if (probe->accepts(10808)) ...
//
// Two implementations: the Linux one (a real blocking connect) and the sim's, which asks the
// simulated host's listeners (sim_loopback_listeners.h). Safe from any thread.

#include <cstdint>
#include <memory>

namespace korvel::platform::win {

namespace sim {
class SimHost;
}

class LoopbackProbePort {
 public:
  virtual ~LoopbackProbePort() = default;
  virtual bool accepts(std::uint16_t port) = 0;
};

std::unique_ptr<LoopbackProbePort> makeLinuxLoopbackProbePort();
// Over the host's SimLoopbackListeners facet.
std::unique_ptr<LoopbackProbePort> makeSimLoopbackProbePort(sim::SimHost& host);

}  // namespace korvel::platform::win
