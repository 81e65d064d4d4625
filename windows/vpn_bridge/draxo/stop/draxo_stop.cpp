#include "windows/vpn_bridge/draxo/stop/draxo_stop.h"

#include <vector>

#include "windows/vpn_bridge/dns_policy/dns_policy_state.h"
#include "windows/vpn_bridge/routes/capture_routes.h"
#include "windows/vpn_bridge/draxo/core/core_binding.h"
#include "windows/vpn_bridge/draxo/owned_operation/carrier_route_journal.h"
#include "windows/vpn_bridge/draxo/stop/held_place_deadline.h"
#include "windows/vpn_bridge/draxo/stop/program_lane.h"
#include "windows/vpn_bridge/routes/default_gateway.h"
#include "windows/vpn_bridge/routes/interface_routes.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

namespace {

namespace pw = platform::win;

// The conversion errors that mean the adapter no longer exists.
bool adapterGone(std::uint32_t error) { return error == 1168 || error == 2 || error == 87 || error == 55; }

// A place an earlier move left that no start took: the core closes its adapter, whose routes
// then go (they are removed here too, should the adapter outlive the close).
void removeHeldPlace(VpnBridge& bridge) {
  DraxoTunnelRecord& record = bridge.draxoTunnel;
  const pw::InterfaceLuid held = record.heldAdapterLuid.load();
  if (held == 0) return;
  const DraxoCoreBinding& core = bridge.draxoCore;
  if (DraxoCoreHas(core, core.releaseHeldAdapter)) core.releaseHeldAdapter();
  if (held != record.tunnelAdapterLuid.load()) DeleteCaptureRoutes(bridge.ip, held);
  CloseProgramLane(bridge);
  record.heldAdapterLuid.store(0);
  DisarmHeldPlaceDeadline(bridge);
}

}  // namespace

bool StopDraxo(VpnBridge& bridge, owned_draxo::Operation* /*operation: no step hands back a process*/,
               DraxoStopScope scope) {
  pw::IpHelperPort& ip = bridge.ip;
  DraxoTunnelRecord& record = bridge.draxoTunnel;
  const bool keepPlace = scope == DraxoStopScope::keepPlace && record.tunnelAdapterLuid.load() != 0;
  bool ok = true;
  if (!keepPlace) removeHeldPlace(bridge);

  if (bridge.dnsPolicy.dnsFilterSession && bridge.wfp != nullptr) {
    if (dns_policy::CloseDnsFilterSession(*bridge.wfp, bridge.dnsPolicy) != 0) ok = false;
  } else if (bridge.dnsPolicy.dnsFilterSession) {
    ok = false;  // a session without the engine it came from cannot be closed
  }

  if (const pw::InterfaceLuid adapter = record.tunnelAdapterLuid; keepPlace) {
    // The next start takes the adapter over with everything on it; the program's own
    // requests leave by the physical route meanwhile.
    record.heldAdapterLuid.store(adapter);
    OpenProgramLane(bridge);
  } else if (adapter != 0) {
    const auto converted = ip.luidToIndex(adapter);
    const bool exists = converted.ok() && converted.value != 0;
    const bool gone = !converted.ok() && adapterGone(converted.error);
    if (exists || gone) {
      if (!DeleteCaptureRoutes(ip, adapter) && exists) ok = false;
    } else {
      ok = false;  // index 0, or a conversion error that does not mean gone
    }
    if (exists) {
      if (bridge.policy.interfaceDns.ClearInterfaceNameServers(adapter) != 0) ok = false;
      if (bridge.dnsPolicy.adapterSuffixesSet) {
        if (const auto r = bridge.policy.interfaceDns.ClearInterfaceDomainAndSearchList(adapter); r != 0) {
          bridge.log.write("WARNING: could not clear the adapter's DNS suffixes (" + std::to_string(r) + ")");
        }
      }
    }
  }

  std::vector<CarrierRoute> deleted;
  for (const CarrierRoute& carrier : record.carrierRoutes) {
    if (routes::DeleteInterfaceRoute(ip, carrier.luid, carrier.address + "/32", carrier.nextHop) == 0) {
      deleted.push_back(carrier);
    } else {
      ok = false;
    }
  }
  // What could not be deleted stays journalled for a later pass or the next start-up.
  if (!deleted.empty()) ForgetJournalledCarrierRoutes(bridge.registry, deleted);

  routes::DeleteRecordedRoutes(ip, record.otherVpnRoutes);
  record.otherVpnRoutes.clear();

  // A kept place leaves the physical network behind the capture routes, and IPv6 blocked,
  // until the next tunnel is up or the place is given up.
  if (!keepPlace) {
    if (!record.physicalGateway.empty() && record.physicalInterfaceLuid != 0) {
      routes::AddInterfaceRoute(ip, record.physicalInterfaceLuid, "0.0.0.0/0", record.physicalGateway, 0);
    }
    routes::RestoreMissingDefaultGatewayRoutes(ip, bridge.registry);
    if (!bridge.policy.blackhole.RemoveIpv6Blackhole(ip)) ok = false;
  }

  if (ok) {
    bridge.observedDraxoState.exchange(0);
    record.carrierRoutes.clear();
    if (!keepPlace) {
      record.physicalGateway.clear();
      record.physicalInterfaceLuid = 0;
    }
    record.tunnelInterfaceText.clear();
    record.tunnelInterfaceIndex.exchange(0);
    record.tunnelAdapterLuid = 0;
    bridge.dnsPolicy.adapterSuffixesSet = false;
  }
  return ok;
}

bool GiveUpHeldDraxoPlace(VpnBridge& bridge) {
  const DraxoTunnelRecord& record = bridge.draxoTunnel;
  if (record.heldAdapterLuid.load() == 0 || record.tunnelAdapterLuid.load() != 0) return true;
  return StopDraxo(bridge, nullptr);
}

}  // namespace korvel::runner
