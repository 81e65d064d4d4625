/*
 * Turns the start and end of two simulated tools into host changes: a loopback listener and a
 * network adapter. SimTools calls the handlers registered here; a start handler schedules a
 * wake-up on the virtual clock, and the wake-up makes the change. The matching end handler cancels
 * a wake-up still pending and undoes a change already made. One mutex guards the times, the
 * wake-up ids and the current state.
 */
#include "platform/win/sim/tools/sim_proxy_tools.h"

#include "platform/win/dns/sim_dns.h"
#include "platform/win/iphelper/sim_iphelper.h"
#include "platform/win/net/sim_loopback_listeners.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/sim/tools/sim_tools.h"

namespace korvel::platform::win::sim {

SimProxyTools::SimProxyTools(SimHost& host) : _host(host) {
  auto& tools = host.facet<SimTools>();
  tools.onCall(ToolCallKind::xrayRun, [this](const ToolCall&) { xrayStarted(); });
  tools.onEnded(ToolCallKind::xrayRun, [this](const ToolCall&) { xrayEnded(); });
  tools.onCall(ToolCallKind::tun2socksRun, [this](const ToolCall&) { tun2socksStarted(); });
  tools.onEnded(ToolCallKind::tun2socksRun, [this](const ToolCall&) { tun2socksEnded(); });
}

SimProxyTools::~SimProxyTools() {
  auto& tools = _host.facet<SimTools>();
  for (const auto kind : {ToolCallKind::xrayRun, ToolCallKind::tun2socksRun}) {
    // An empty function takes the handler's place, and SimTools::run skips empty ones, so later
    // calls no longer reach this object.
    tools.onCall(kind, {});
    tools.onEnded(kind, {});
  }
  std::lock_guard lock(_mutex);
  if (_adapterWake) _host.clock().cancel(*_adapterWake);
  if (_listenWake) _host.clock().cancel(*_listenWake);
}

// Times are read when a tool starts, so a wake-up already scheduled keeps its old delay and port.
void SimProxyTools::script(SimProxyToolTimes times) {
  std::lock_guard lock(_mutex);
  _times = times;
}

InterfaceLuid SimProxyTools::adapter() const {
  std::lock_guard lock(_mutex);
  return _adapter;
}

bool SimProxyTools::listening() const {
  std::lock_guard lock(_mutex);
  return _openPort != 0;
}

void SimProxyTools::xrayStarted() {
  std::lock_guard lock(_mutex);
  if (!_times.listenAfter || _times.socksPort == 0) return;
  const std::uint16_t port = _times.socksPort;
  _listenWake = _host.clock().scheduleAfter(*_times.listenAfter, [this, port] {
    std::lock_guard inner(_mutex);
    // The wake-up has fired, so its id is dropped and xrayEnded() has nothing stale to cancel.
    _listenWake.reset();
    if (_openPort != 0) return;
    _openPort = port;
    _host.facet<SimLoopbackListeners>().listen(port);
  });
}

void SimProxyTools::xrayEnded() {
  std::lock_guard lock(_mutex);
  // A process that ends after 300 ms of a 700 ms delay never opens its listener.
  if (_listenWake) {
    _host.clock().cancel(*_listenWake);
    _listenWake.reset();
  }
  if (_openPort == 0) return;
  _host.facet<SimLoopbackListeners>().close(_openPort);
  _openPort = 0;
}

void SimProxyTools::tun2socksStarted() {
  std::lock_guard lock(_mutex);
  if (!_times.adapterAfter) return;
  _adapterWake = _host.clock().scheduleAfter(*_times.adapterAfter, [this] {
    std::lock_guard inner(_mutex);
    _adapterWake.reset();
    // A second start while the adapter exists adds no other; 0 stands for none.
    if (_adapter != 0) return;
    _adapter = _host.facet<SimIpHelper>().addInterface(
        {.alias = "wintun", .description = "Wintun Userspace Tunnel", .type = InterfaceType::propVirtual});
    _host.facet<SimDns>().addInterface(_adapter);
  });
}

void SimProxyTools::tun2socksEnded() {
  std::lock_guard lock(_mutex);
  if (_adapterWake) {
    _host.clock().cancel(*_adapterWake);
    _adapterWake.reset();
  }
  if (_adapter == 0) return;
  // Undone in reverse: DNS was given the adapter after the IP helper made it, so DNS lets go
  // first.
  _host.facet<SimDns>().removeInterface(_adapter);
  _host.facet<SimIpHelper>().removeInterface(_adapter);
  _adapter = 0;
}

}  // namespace korvel::platform::win::sim
