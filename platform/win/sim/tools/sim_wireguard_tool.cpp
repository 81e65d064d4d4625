#include "platform/win/sim/tools/sim_wireguard_tool.h"

#include "platform/win/dns/sim_dns.h"
#include "platform/win/iphelper/sim_iphelper.h"
#include "platform/win/services/sim_service_manager.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/sim/tools/sim_tools.h"

namespace korvel::platform::win::sim {

namespace {

using S = SimServiceManager;

// What each tool names and is called for.
struct ToolFacts {
  const char16_t* service;
  const char* adapter;
  const char* description;
  ToolCallKind install;
  ToolCallKind uninstall;
};

const ToolFacts& factsOf(SimTunnelTool tool) {
  static const ToolFacts kWireGuard{u"WireGuardTunnel$KorvelVPN", "KorvelVPN", "WireGuard Tunnel",
                                    ToolCallKind::wireguardInstall, ToolCallKind::wireguardUninstall};
  static const ToolFacts kAmneziaWG{u"AmneziaWGTunnel$KorvelVPN-AWG", "KorvelVPN-AWG", "AmneziaWG Tunnel",
                                    ToolCallKind::awgInstall, ToolCallKind::awgUninstall};
  return tool == SimTunnelTool::amneziawg ? kAmneziaWG : kWireGuard;
}

}  // namespace

SimWireGuardTool::SimWireGuardTool(SimHost& host, SimTunnelTool tool) : _host(host), _tool(tool) {
  auto& tools = host.facet<SimTools>();
  tools.onCall(factsOf(_tool).install, [this](const ToolCall&) { installed(); });
  tools.onCall(factsOf(_tool).uninstall, [this](const ToolCall&) { uninstalled(); });
}

SimWireGuardTool::~SimWireGuardTool() {
  auto& tools = _host.facet<SimTools>();
  tools.onCall(factsOf(_tool).install, {});
  tools.onCall(factsOf(_tool).uninstall, {});
  std::lock_guard lock(_mutex);
  if (_adapterWake) _host.clock().cancel(*_adapterWake);
}

void SimWireGuardTool::script(SimWireGuardTimes times) {
  std::lock_guard lock(_mutex);
  _times = times;
}

InterfaceLuid SimWireGuardTool::adapter() const {
  std::lock_guard lock(_mutex);
  return _adapter;
}

void SimWireGuardTool::installed() {
  SimWireGuardTimes times;
  {
    std::lock_guard lock(_mutex);
    times = _times;
  }
  const ToolFacts& facts = factsOf(_tool);
  _host.facet<S>().play(facts.service, {S::becomes(time::Duration::zero(), ServiceState::startPending),
                                        S::becomes(times.runningAfter, ServiceState::running)});
  if (!times.adapterAfter) return;
  std::lock_guard lock(_mutex);
  _adapterWake = _host.clock().scheduleAfter(*times.adapterAfter, [this, &facts] {
    std::lock_guard inner(_mutex);
    _adapterWake.reset();
    if (_adapter != 0) return;
    _adapter = _host.facet<SimIpHelper>().addInterface(
        {.alias = facts.adapter, .description = facts.description, .type = InterfaceType::propVirtual});
    _host.facet<SimDns>().addInterface(_adapter);
  });
}

void SimWireGuardTool::uninstalled() {
  SimWireGuardTimes times;
  {
    std::lock_guard lock(_mutex);
    times = _times;
    if (!times.uninstallRemoves) return;
    removeAdapterLocked();
  }
  const char16_t* service = factsOf(_tool).service;
  if (_host.facet<S>().find(service)) {
    _host.facet<S>().play(service, {S::becomes(time::Duration::zero(), ServiceState::stopPending),
                                    S::removed(times.removedAfter)});
  }
}

void SimWireGuardTool::removeAdapterLocked() {
  if (_adapterWake) {
    _host.clock().cancel(*_adapterWake);
    _adapterWake.reset();
  }
  if (_adapter == 0) return;
  _host.facet<SimDns>().removeInterface(_adapter);
  _host.facet<SimIpHelper>().removeInterface(_adapter);
  _adapter = 0;
}

}  // namespace korvel::platform::win::sim
