#pragma once

// The machine side of one Draxo start, on the start task's worker with `engineLock` held;
// the lifecycle's start (owned_lifecycle/operation_lifecycle.h) runs it around the core's
// reservation:
//   OpenDraxoStart  opens the bridge log and loads the core;
//   DraxoConnect    finds the physical gateway, blocks IPv6, has the core verify the profile,
//                   dial its carriers and create the adapter, routes each carrier through the
//                   physical gateway, addresses the adapter, gives it the physical network's
//                   DNS suffixes, captures the default route through it and checks the
//                   capture, limits DNS to the tunnel and flushes the resolver cache.
//
// It records in the bridge (DraxoTunnelRecord, the DNS policy state, the IPv6 blackhole)
// everything as soon as it exists and never removes anything itself: a failure or a
// cancellation leaves a complete record for the stop (draxo/stop/draxo_stop.h). Each carrier
// route is also journalled in the registry just before it is made
// (owned_operation/carrier_route_journal.h), and journalled routes an earlier run left are
// removed before the carriers are routed. A cancellation at a check point throws
// owned_draxo::Cancelled.
//
// An adapter a moved tunnel left (draxo/stop/draxo_stop.h) that the core takes over keeps
// its capture routes: they are checked, never deleted and made again.
//
// A start only succeeds with the default route captured through the adapter and DNS limited
// to the tunnel: when the capture check still fails after its one retry, or the DNS limit
// cannot be installed, it fails with ROUTES_NOT_APPLIED.
//
// Bridge log lines: "=== DraxoConnect() called ===", "step1" to "step7" lines, "WARNING: "
// and "ERROR: " lines, "=== DraxoConnect() prepared for owned publication ===".

#include <string>

#include "lib/crypto/secure_memory.h"
#include "windows/vpn_bridge/draxo/connect/step_result.h"
#include "windows/vpn_bridge/draxo/owned_operation/operation.h"

namespace korvel::runner {

class VpnBridge;

inline constexpr const char* kDraxoAdapterAddress = "10.203.0.2";
inline constexpr const char* kDraxoDefaultDnsServer = "10.203.0.1";
inline constexpr const char* kCaptureProbeAddress = "1.1.1.1";

struct DraxoStartRequest {
  std::string profile;
  // The device identity seed as the core takes it (standard Base64); wiped once the core
  // has it.
  std::string seed;
  std::string trustRoots;
  std::string features;
  bool forceDraxo1 = false;
  // The block-notice configuration bound to the reservation; empty: none.
  std::string noticeConfiguration;

  DraxoStartRequest() = default;
  DraxoStartRequest(const DraxoStartRequest&) = delete;
  DraxoStartRequest& operator=(const DraxoStartRequest&) = delete;
  ~DraxoStartRequest() { crypto::secureZero(seed); }
};

DraxoStepResult OpenDraxoStart(VpnBridge& bridge, const owned_draxo::Operation& operation);
DraxoStepResult DraxoConnect(VpnBridge& bridge, DraxoStartRequest& request, owned_draxo::Operation& operation);

}  // namespace korvel::runner
