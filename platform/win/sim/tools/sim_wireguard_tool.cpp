#include "platform/win/sim/tools/sim_wireguard_tool.h"

#include "platform/win/dns/sim_dns.h"
#include "platform/win/iphelper/sim_iphelper.h"
#include "platform/win/services/sim_service_manager.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/sim/tools/sim_tools.h"

namespace korvel::platform::win::sim {

namespace {

constexpr char16_t kService[] = u"WireGuardTunnel$KorvelVPN";
using S = SimServiceManager;

}  // namespace

SimWireGuardTool::SimWireGuardTool(SimHost& host) : _host(host) {
  auto& tools = host.facet<SimTools>();
  tools.onCall(ToolCallKind::wireguardInstall, [this](const ToolCall&) { installed(); });
  tools.onCall(ToolCallKind::wireguardUninstall, [this](const ToolCall&) { uninstalled(); });
}

SimWireGuardTool::~SimWireGuardTool() {
  auto& tools = _host.facet<SimTools>();
  tools.onCall(ToolCallKind::wireguardInstall, {});
  tools.onCall(ToolCallKind::wireguardUninstall, {});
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
  _host.facet<S>().play(kService, {S::becomes(time::Duration::zero(), ServiceState::startPending),
                                   S::becomes(times.runningAfter, ServiceState::running)});
  if (!times.adapterAfter) return;
  std::lock_guard lock(_mutex);
  _adapterWake = _host.clock().scheduleAfter(*times.adapterAfter, [this] {
    std::lock_guard inner(_mutex);
    _adapterWake.reset();
    if (_adapter != 0) return;
    _adapter = _host.facet<SimIpHelper>().addInterface(
        {.alias = "KorvelVPN", .description = "WireGuard Tunnel", .type = InterfaceType::propVirtual});
    _host.facet<SimDns>().addInterface(_adapter);
  });
}

void SimWireGuardTool::uninstalled() {
  SimWireGuardTimes times;
  {
    std::lock_guard lock(_mutex);
    times = _times;
    removeAdapterLocked();
  }
  if (_host.facet<S>().find(kService)) {
    _host.facet<S>().play(kService, {S::becomes(time::Duration::zero(), ServiceState::stopPending),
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
