#include "windows/vpn_bridge/draxo/connect/draxo_connect.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>

#include "lib/crypto/secure_memory.h"
#include "native/draxo/capi/exports/draxo_core.h"
#include "windows/errors/draxo_start_failure_code.h"
#include "windows/vpn_bridge/dns_policy/inherit_dns_suffixes.h"
#include "windows/vpn_bridge/dns_policy/tunnel_dns_limit.h"
#include "windows/vpn_bridge/routes/capture_routes.h"
#include "windows/vpn_bridge/draxo/connect/route_lookup.h"
#include "windows/vpn_bridge/draxo/connect/start_reply.h"
#include "windows/vpn_bridge/draxo/connect/load_core.h"
#include "windows/vpn_bridge/draxo/owned_operation/carrier_route_journal.h"
#include "windows/vpn_bridge/draxo/stop/held_place_deadline.h"
#include "windows/vpn_bridge/draxo/stop/program_lane.h"
#include "windows/vpn_bridge/routes/adapter_setup.h"
#include "windows/vpn_bridge/routes/default_gateway.h"
#include "windows/vpn_bridge/routes/interface_routes.h"
#include "windows/vpn_bridge/routes/interface_lookup.h"
#include "windows/vpn_bridge/routes/other_vpn_routes.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

namespace {

namespace pw = platform::win;
using owned_draxo::Operation;

constexpr std::chrono::milliseconds kWaitSlice{100};
constexpr std::chrono::milliseconds kAdapterIpv4Deadline{5000};
constexpr std::chrono::milliseconds kCaptureRetryPause{1000};

ChannelErrorCode discoveryCode(std::uint32_t status) {
  switch (status) {
    case 1:
      return ChannelErrorCode::routeDiscoveryTimeout;
    case 2:
      return ChannelErrorCode::routeDiscoveryCancelled;
    case 3:
      return ChannelErrorCode::routeDiscoveryChildFailed;
    case 4:
      return ChannelErrorCode::routeDiscoveryCleanupFailed;
    default:
      return ChannelErrorCode::routeDiscoveryFailed;
  }
}

DraxoStepResult routesNotApplied(std::string message) {
  return MakeStepFailure(ChannelErrorCode::routesNotApplied, std::move(message));
}

class Connect {
 public:
  Connect(VpnBridge& bridge, DraxoStartRequest& request, Operation& operation)
      : _bridge(bridge), _ip(bridge.ip), _record(bridge.draxoTunnel), _request(request), _op(operation) {}

  DraxoStepResult run();

 private:
  void check() const { _op.throwIfCancelled(); }
  void log(const std::string& line) const { _bridge.log.write(line); }
  void resetEngine() {
    _bridge.engineState = 0;
    _bridge.activeProtocol.clear();
  }
  // Waits up to `total` in slices, waking early when the operation is cancelled; true when
  // it was.
  bool pause(std::chrono::milliseconds total) const;
  void runIpHelperStep(std::string_view label, const std::function<std::uint32_t()>& step) const;

  DraxoStepResult findGateway();
  DraxoStepResult startInCore(std::map<std::string, std::string>& facts);
  DraxoStepResult addCarrierRoutes(const std::string& carriers);
  DraxoStepResult addressAdapter(std::uint32_t mtu, const std::vector<std::string>& dnsServers);
  DraxoStepResult captureDefaultRoute();
  DraxoStepResult limitDns();

  VpnBridge& _bridge;
  pw::IpHelperPort& _ip;
  DraxoTunnelRecord& _record;
  DraxoStartRequest& _request;
  Operation& _op;
  pw::InterfaceLuid _luid = 0;
  pw::InterfaceIndex _index = 0;
  // The core took over the adapter a moved tunnel left, with its capture routes.
  bool _routesInPlace = false;
};

bool Connect::pause(std::chrono::milliseconds total) const {
  const auto until = _bridge.clock.now() + total;
  while (_bridge.clock.now() < until) {
    if (_op.cancelEvent.signalled()) return true;
    _bridge.sleep(kWaitSlice);
  }
  return _op.cancelEvent.signalled();
}

void Connect::runIpHelperStep(std::string_view label, const std::function<std::uint32_t()>& step) const {
  check();
  const std::uint32_t result = step();
  check();
  if (result != 0) {
    log("WARNING: step " + std::string(label) + " via IP helper failed (" + std::to_string(result) + ")");
  }
}

DraxoStepResult Connect::findGateway() {
  std::uint32_t status = 0;
  const std::string gateway = routes::DetectDefaultGateway(_ip, _bridge.registry, &status,
                                                           [this] { return _op.cancelEvent.signalled(); });
  if (status != 0) {
    if (status == routes::kGatewayCancelled) check();
    const ChannelErrorCode code = discoveryCode(status);
    const std::string codeText(ChannelErrorCodeText(code));
    log("ERROR: " + codeText);
    resetEngine();
    return MakeStepFailure(code, std::string(ChannelErrorCodeText(ChannelErrorCode::routesNotApplied)) + ": " +
                                     codeText + ": Windows default route discovery failed before tunnel start");
  }
  if (gateway.empty()) {
    log("WARNING: no IPv4 gateway detected; carrier exception routes will follow the stack's own best route");
  }
  _record.physicalGateway = gateway;
  _record.physicalInterfaceLuid = gateway.empty() ? 0 : BestRouteInterfaceLuid(_ip, gateway);
  return MakeStepSuccess();
}

DraxoStepResult Connect::startInCore(std::map<std::string, std::string>& facts) {
  log("step2: DraxoStart (verify profile, open SSH carrier, create adapter)");
  check();
  check();
  const DraxoCoreBinding& core = _bridge.draxoCore;
  char* answer = core.startPrepared(_op.id.c_str(), _request.profile.c_str(), _request.seed.c_str(),
                                    _request.trustRoots.c_str(), routes::kDraxoAdapterAlias);
  // The core has its own copy now; ours goes at once.
  crypto::secureZero(_request.seed);
  _request.seed.clear();
  const std::string reply = TakeCoreText(core, answer).value_or(std::string());
  if (reply.rfind(DRAXO_REPLY_OK, 0) != 0) {
    const std::string_view error = DRAXO_REPLY_ERROR;
    const std::string text = reply.rfind(error, 0) == 0 ? reply.substr(error.size()) : reply;
    log("ERROR: DRAXO start failed: " + text);
    return MakeStepFailure(DraxoStartFailureCode(reply), text);
  }
  check();
  log(std::string("step2: DRAXO up, adapter '") + routes::kDraxoAdapterAlias + "' created");
  facts = ParseStartReply(reply);
  return MakeStepSuccess();
}

DraxoStepResult Connect::addCarrierRoutes(const std::string& carriers) {
  log("step3: carrier exception routes");
  _record.carrierRoutes.clear();
  check();
  // Routes an earlier run journalled and never deleted (it was killed) would stand in for
  // ours, through whatever gateway that run had: they go first.
  for (const CarrierRoute& stale : RemoveJournalledCarrierRoutes(_ip, _bridge.registry)) {
    log("step3: removed the carrier route an earlier run left (" + stale.address + ")");
  }
  // Those that could not be deleted are still ours.
  const std::vector<CarrierRoute> undeleted = ReadCarrierRouteJournal(_bridge.registry);
  for (const std::string& carrier : SplitCommaList(carriers)) {
    check();
    if (!LooksLikeDottedIpv4(carrier)) continue;
    std::string nextHop = _record.physicalGateway;
    pw::InterfaceLuid luid = 0;
    pw::InterfaceIndex index = 0;
    if (!nextHop.empty()) {
      luid = BestRouteInterfaceLuid(_ip, nextHop);
      if (const auto converted = _ip.luidToIndex(luid); converted.ok()) index = converted.value;
    } else {
      const BestIpv4Route best = BestIpv4RouteTo(_ip, carrier);
      if (!best.found) return MakeStepFailure(channel_error::kNoCarrierRoute);
      index = best.index;
      nextHop = best.nextHop;
      const auto converted = _ip.indexToLuid(index);
      if (!converted.ok()) return MakeStepFailure(channel_error::kCarrierInterfaceUnavailable);
      luid = converted.value;
    }
    if (luid == 0 || index == 0) return MakeStepFailure(channel_error::kCarrierInterfaceUnavailable);
    check();
    // Journalled before it exists, so that no run ends with it made and unrecorded.
    const CarrierRoute route{carrier, luid, nextHop};
    JournalCarrierRoute(_bridge.registry, route);
    bool created = false;
    const std::uint32_t result = routes::AddInterfaceRoute(_ip, luid, carrier + "/32", nextHop, 1, &created);
    const bool ours = created || std::find(undeleted.begin(), undeleted.end(), route) != undeleted.end();
    if (ours) {
      _record.carrierRoutes.push_back(route);
    } else {
      ForgetJournalledCarrierRoutes(_bridge.registry, {route});  // someone else's, or never made
    }
    if (result != 0) return MakeStepFailure(channel_error::kCarrierRouteFailed);
    check();
  }
  if (_record.carrierRoutes.empty()) log("WARNING: no carrier exception route was installed");
  return MakeStepSuccess();
}

DraxoStepResult Connect::addressAdapter(std::uint32_t mtu, const std::vector<std::string>& dnsServers) {
  check();
  // The core made the adapter; its IPv4 side may take a moment to appear.
  const auto deadline = _bridge.clock.now() + kAdapterIpv4Deadline;
  bool ready = false;
  while (!(ready = _ip.ipInterfaceEntry(_luid, pw::IpFamily::ipv4).ok())) {
    if (_bridge.clock.now() >= deadline || pause(kWaitSlice)) break;
  }
  if (!ready) {
    log("WARNING: adapter has no IPv4 interface after 5s (luid=" + std::to_string(_luid) + "); configuring anyway");
  }
  check();
  const auto converted = _ip.luidToIndex(_luid);
  if (!converted.ok() || converted.value == 0) return MakeStepFailure(channel_error::kAdapterInterfaceUnavailable);
  _index = converted.value;
  _record.tunnelInterfaceIndex.exchange(_index);
  _record.tunnelInterfaceText = std::to_string(_index);
  log("step4: addressing the adapter (if=" + std::to_string(_index) + ", mtu=" + std::to_string(mtu) + ")");
  runIpHelperStep("address", [&] { return routes::SetInterfaceIpv4Address(_ip, _luid, kDraxoAdapterAddress, 32); });
  runIpHelperStep("mtu+metric", [&] { return routes::SetInterfaceMtuAndMetric(_ip, _luid, mtu, 1); });
  runIpHelperStep("dns", [&] { return _bridge.policy.interfaceDns.SetInterfaceDnsServers(_luid, dnsServers); });
  // Taken before the capture, so it still names the physical interface; an adapter taken
  // over with its routes captures already, so the physical gateway's interface is named.
  pw::InterfaceIndex physical = 0;
  if (!_routesInPlace) {
    physical = BestInterfaceForIpv4(_ip, kCaptureProbeAddress);
  } else if (const auto converted = _ip.luidToIndex(_record.physicalInterfaceLuid); converted.ok()) {
    physical = converted.value;
  }
  dns_policy::InheritDnsSuffixes(_ip, _bridge.policy.interfaceDns, _bridge.dnsPolicy, _bridge.log.sink(), _luid,
                                 physical, _index);
  return MakeStepSuccess();
}

DraxoStepResult Connect::captureDefaultRoute() {
  log("step5: capture routes through the adapter");
  routes::DeleteRecordedRoutes(_ip, _record.otherVpnRoutes);
  _record.otherVpnRoutes = routes::AddPrivateRangeRoutesViaOtherVpns(_ip, _luid);
  const IpHelperStep step = [this](std::string_view label, const std::function<std::uint32_t()>& body) {
    runIpHelperStep(label, body);
  };
  ApplyCaptureRoutes(_ip, _luid, step,
                     _routesInPlace ? CaptureRoutesOnAdapter::keep : CaptureRoutesOnAdapter::renew);

  const std::string index = std::to_string(_index);
  pw::InterfaceIndex best = BestInterfaceForIpv4(_ip, kCaptureProbeAddress);
  if (best != _index) {
    log(best == 0 ? "WARNING: capture not verified (adapter if=" + index + ", best if=0); retrying"
                  : std::string("WARNING: best route to ") + kCaptureProbeAddress + " leaves through interface " +
                        std::to_string(best) + ", not the adapter (" + index + "); retrying");
    pause(kCaptureRetryPause);
    check();
    ApplyCaptureRoutes(_ip, _luid, step);
    best = BestInterfaceForIpv4(_ip, kCaptureProbeAddress);
  }
  if (best == _index) {
    log("step6: capture verified, best route leaves through the adapter (" + index + ")");
    return MakeStepSuccess();
  }
  // Not captured after the retry: traffic would leave outside the tunnel, or not at all.
  const std::string message =
      best == 0 ? "system traffic capture could not be verified: no best route to " + std::string(kCaptureProbeAddress) +
                      " after routing it through the DRAXO adapter (" + index + ")"
                : "system traffic would bypass the tunnel: the best route leaves through interface " +
                      std::to_string(best) + ", not the DRAXO adapter (" + index + ")";
  log("ERROR: " + message);
  return routesNotApplied(message);
}

DraxoStepResult Connect::limitDns() {
  check();
  bool limited = false;
  if (_bridge.wfp != nullptr) {
    dns_policy::DnsPolicyPorts ports{*_bridge.wfp, _ip, _bridge.identity, _bridge.log.sink()};
    limited = dns_policy::ApplyDraxoDnsPolicy(ports, _bridge.dnsPolicy, _luid);
  }
  if (limited) {
    log("step7: DNS limited to the tunnel");
    return MakeStepSuccess();
  }
  if (_bridge.dnsPolicy.dnsFilterSession) {
    return MakeStepFailure(channel_error::kPartialDnsPolicyOpen);
  }
  // Names resolved outside the tunnel would leak: the start does not count as up.
  log("ERROR: could not limit DNS to the tunnel (WFP)");
  return MakeStepFailure(channel_error::kDnsLimitNotInstalled);
}

DraxoStepResult Connect::run() {
  check();
  if (auto r = findGateway(); !r.ok) return r;

  log("step1: blackholing IPv6 for the duration of the tunnel");
  check();
  {
    std::lock_guard guard(_op.stateLock);
    _op.throwIfCancelled();
    _op.windowsResourcesTouched.store(true);
  }
  check();
  const bool blocked =
      _bridge.policy.blackhole.BlockIpv6ViaLoopback(_ip, [this] { return _op.cancelEvent.signalled(); });
  check();
  if (!blocked) return MakeStepFailure(channel_error::kIpv6RouteFailed);

  std::map<std::string, std::string> facts;
  if (auto r = startInCore(facts); !r.ok) return r;
  const auto fact = [&facts](const char* key) -> const std::string* {
    const auto found = facts.find(key);
    return found == facts.end() ? nullptr : &found->second;
  };
  const std::uint32_t mtu = AdapterMtuFromFact(fact("mtu"));
  std::vector<std::string> dnsServers = fact("dns") ? SplitCommaList(*fact("dns")) : std::vector<std::string>{};
  if (dnsServers.empty()) dnsServers.emplace_back(kDraxoDefaultDnsServer);

  if (auto r = addCarrierRoutes(fact("carriers") ? *fact("carriers") : std::string()); !r.ok) return r;

  _luid = fact("luid") ? std::strtoull(fact("luid")->c_str(), nullptr, 10) : 0;
  _record.tunnelAdapterLuid = _luid;
  if (_luid == 0) return MakeStepFailure(channel_error::kAdapterIdentityUnavailable);
  // The adapter a moved tunnel held is this start's now, routes and all; one the core did
  // not take over is gone, and so are its routes.
  if (const pw::InterfaceLuid held = _record.heldAdapterLuid.exchange(0); held != 0) {
    DisarmHeldPlaceDeadline(_bridge);
    CloseProgramLane(_bridge);
    _routesInPlace = held == _luid;
    if (!_routesInPlace) DeleteCaptureRoutes(_ip, held);
  }

  if (auto r = addressAdapter(mtu, dnsServers); !r.ok) return r;
  if (auto r = captureDefaultRoute(); !r.ok) return r;
  if (auto r = limitDns(); !r.ok) return r;
  check();
  _bridge.dns.flushResolverCache();
  check();
  log("=== DraxoConnect() prepared for owned publication ===");
  return MakeStepSuccess();
}

}  // namespace

DraxoStepResult OpenDraxoStart(VpnBridge& bridge, const Operation& operation) {
  operation.throwIfCancelled();
  OpenBridgeLog(bridge);
  bridge.log.restartClock();
  bridge.log.write("=== DraxoConnect() called ===");
  std::string loadError;
  if (!LoadDraxoCore(bridge, loadError)) {
    bridge.log.write("ERROR: " + loadError);
    bridge.engineState = 0;
    bridge.activeProtocol.clear();
    return MakeStepFailure(ChannelErrorCode::missingBinary, loadError);
  }
  operation.throwIfCancelled();
  return MakeStepSuccess();
}

DraxoStepResult DraxoConnect(VpnBridge& bridge, DraxoStartRequest& request, Operation& operation) {
  return Connect(bridge, request, operation).run();
}

}  // namespace korvel::runner
