#include "platform/win/net/sim_loopback_listeners.h"

#include "platform/win/net/loopback_probe_port.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win {

namespace sim {

void SimLoopbackListeners::listen(std::uint16_t port) {
  std::lock_guard lock(_mutex);
  _ports.insert(port);
}

void SimLoopbackListeners::close(std::uint16_t port) {
  std::lock_guard lock(_mutex);
  if (auto it = _ports.find(port); it != _ports.end()) _ports.erase(it);
}

bool SimLoopbackListeners::listening(std::uint16_t port) const {
  std::lock_guard lock(_mutex);
  return _ports.contains(port);
}

}  // namespace sim

namespace {

class SimLoopbackProbePort final : public LoopbackProbePort {
 public:
  explicit SimLoopbackProbePort(sim::SimLoopbackListeners& listeners) : _listeners(listeners) {}
  bool accepts(std::uint16_t port) override { return _listeners.listening(port); }

 private:
  sim::SimLoopbackListeners& _listeners;
};

}  // namespace

std::unique_ptr<LoopbackProbePort> makeSimLoopbackProbePort(sim::SimHost& host) {
  return std::make_unique<SimLoopbackProbePort>(host.facet<sim::SimLoopbackListeners>());
}

}  // namespace korvel::platform::win
