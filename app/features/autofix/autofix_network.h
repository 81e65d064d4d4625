#pragma once

// AutofixNetwork: the trouble-shooter's network measurement. measure finds out where a
// fault lies: whether the tunnel carries traffic, whether the device reaches the internet
// and the API once the VPN is stopped, which catalogue locations answer from here and
// whether the device has a link at all. trafficProbe is also the home screen's tunnel
// traffic test.
//
//   AutofixNetworkFacts facts = co_await AutofixNetwork::measure({
//       .accountScope = scope, .isCurrent = owned, .tunnelUp = up, .tunnelConnecting = false,
//       .disconnect = stopVpn, .held = heldNow});
//   bool flowing = co_await AutofixNetwork::trafficProbe();
//
// A measurement captures the account revision and the token's owner when it starts and
// fails with AutofixNetworkSuperseded at the next check point once they, the caller's
// predicate or the request scope no longer hold. Every single probe failure counts as a
// negative answer (the device link test's as a link). Runs on the app's event loop.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/autofix/network/autofix_connectivity_race.h"
#include "app/features/autofix/network/autofix_network_facts.h"
#include "app/models/vpn_package_model.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/locations/location_probe.h"
#include "app/services/quality/connection_check/connection_check.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct AutofixMeasureArgs {
  AccountRequestScope accountScope;
  std::function<bool()> isCurrent;
  bool tunnelUp = false;
  bool tunnelConnecting = false;
  // Stops the VPN; completes once it is down, or fails.
  std::function<toolkit::async::Future<void>()> disconnect;
  // True while the app's own traffic sits inside the check's reconnect hold.
  std::function<bool()> held;
};

// What the measurement reaches; each member left empty takes the production default.
struct AutofixNetworkContext {
  // The connection check's live probes for a tunnel status (true connected, false
  // disconnected): its API host, exit trace and device link probes are used.
  std::function<ConnectionProbes(bool connected)> probes;
  // Re-selects the API base address for a still-current owner (ApiEndpoint::select).
  std::function<toolkit::async::Future<std::string>(std::function<bool()> isCurrent)> selectOwned;
  // The location catalogue for a scope (getFullPackageList).
  std::function<toolkit::async::Future<DataOrFailure<std::vector<VpnCountry>>>(AccountRequestScope, CurrencyTest)>
      catalogue;
  // The latency probe of one reach run (HttpsLocationProbe, 1 sample, 3 s).
  std::function<std::shared_ptr<LocationProbe>()> locationProbe;
  // The connectivity fallback race's endpoints and transport.
  std::optional<std::vector<FallbackEndpoint>> fallbackEndpoints;
  HttpAdapterFactory fallbackTransport;
};

class AutofixNetwork {
 public:
  static constexpr time::Duration kTunnelProbeBound = std::chrono::seconds(12);
  static constexpr time::Duration kCatalogueBound = std::chrono::seconds(6);
  static constexpr time::Duration kReachBound = std::chrono::seconds(12);
  static constexpr time::Duration kBypassBound = std::chrono::seconds(6);
  static constexpr time::Duration kLatencyRequestBound = std::chrono::seconds(3);

  // Replaces the collaborators (tests); an empty context restores the defaults.
  static void configure(AutofixNetworkContext context);

  // The facts, or AutofixNetworkSuperseded.
  static toolkit::async::Future<AutofixNetworkFacts> measure(AutofixMeasureArgs args);
  // Latency probes of up to 2 home and 4 foreign catalogue locations, or
  // AutofixNetworkSuperseded.
  static toolkit::async::Future<std::vector<AutofixReachProbe>> reachProbes(AccountRequestScope accountScope,
                                                                            std::function<bool()> isCurrent);
  // True when traffic leaves the device (through the tunnel when one is up): a reachable API
  // host, else the exit trace, else the connectivity fallback race. Never fails.
  static toolkit::async::Future<bool> trafficProbe();
};

}  // namespace korvel::app
