#pragma once

// ConnectionCheck: the connection check that answers why the VPN does not work. It probes
// four steps in order (the internet without the VPN, the tunnel, DNS through the tunnel, the
// way out through the tunnel), reduces what it saw to one verdict and one piece of advice
// (evaluate) and keeps what a support report needs (buildSupportReport). Static operations
// only; nothing is kept between runs but the exit address last seen with the tunnel down.
//
//   ConnectionProbes probes = ConnectionCheck::liveProbes(tunnelUp, {.splitOthersDirect = split});
//   ConnectionCheckResult r = co_await ConnectionCheck::run(false, probes, "draxo", "svc-1",
//                                                          {.onStep = show, .usingDraxo = true});
//   if (co_await ConnectionCheck::definitelyOffline()) stopTheAttempt();
//
// Every probe is bounded (6 s on the executor's clock) and guarded: a failure or a time-out is
// no answer and writes "[ConnectionCheck] probe failed: " with the error; run never fails on a
// probe. The pure functions (verdict, leak rule, report, split test, adapter state) live in
// connection_check/. Runs on the app's event loop.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/quality/connection_check/connection_check_settings.h"
#include "app/services/quality/connection_check/connection_check_types.h"
#include "app/services/quality/connection_check/connection_verdict.h"
#include "app/services/quality/connection_check/device_link.h"
#include "app/services/quality/connection_check/leak_check.h"
#include "app/services/quality/connection_check/split_others_direct.h"
#include "app/services/quality/connection_check/support_report.h"
#include "app/services/quality/connection_check/tunnel_adapter_state.h"
#include "app/services/quality/connection_check/connection_trace.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/http/http_client_adapter.h"

namespace korvel::app {

// The questions a check may ask; an empty function is a question that cannot be asked.
struct ConnectionProbes {
  std::function<toolkit::async::Future<TunnelAdapterState>()> tunnelAdapter;
  // true: connected, false: disconnected, none: any other state.
  std::function<toolkit::async::Future<std::optional<bool>>()> tunnelUp;
  std::function<toolkit::async::Future<bool>()> deviceLinkUp;
  // Whether the host name resolves to at least one address.
  std::function<toolkit::async::Future<bool>(std::string host)> resolves;
  // The API host that answered, or none.
  std::function<toolkit::async::Future<std::optional<std::string>>()> apiReachable;
  std::function<toolkit::async::Future<std::optional<ConnectionTrace>>()> trace;
  std::function<toolkit::async::Future<std::optional<bool>>()> routesCaptured;
  std::function<toolkit::async::Future<bool>()> splitOthersDirect;
};

// The named values of one run.
struct ConnectionCheckRunOptions {
  std::vector<std::string> expectedExitIps;
  std::string location;
  bool locationChangeOffered = true;
  // Each step's result as soon as it is known (the caller may have gone by then).
  std::function<void(ConnectionCheckStep, StepResult)> onStep;
  // The last connect result for this service and protocol; given, it replaces the hint.
  std::function<std::optional<ConnectResult>()> readConnectResult;
  bool relayEnabled = false;
  bool draxoOffered = false;
  bool usingDraxo = false;
  bool vpnSelected = true;
};

// The named probes of liveProbes: for a Draxo check the Draxo client's route check and
// adapter state, and the split probe.
struct LiveProbeOptions {
  std::function<toolkit::async::Future<std::optional<bool>>()> routesCaptured;
  std::function<toolkit::async::Future<bool>()> splitOthersDirect;
  std::function<toolkit::async::Future<TunnelAdapterState>()> tunnelAdapter;
};

// What the check reaches of the machine and the network. Every member has the production
// default when left empty; tests hand in their own.
struct ConnectionCheckContext {
  // A system name lookup: its addresses (it fails when there are none). Empty: the
  // process-wide resolver.
  std::function<toolkit::async::Future<std::vector<std::string>>(std::string host)> lookup;
  // Hosts the app's HTTP clients connect to a set address instead of looking the name up (a
  // run told where its backend is): a lookup of one answers that address at once, as the
  // clients that reach it need no name service.
  std::map<std::string, std::string, std::less<>> fixedAddresses;
  // The system's network interface names. Empty: the machine's interfaces.
  std::function<std::vector<std::string>()> interfaceNames;
  // The trace probe's transport. Empty: a transport made the process-wide way
  // (toolkit::http::createHttpAdapter).
  std::function<std::shared_ptr<toolkit::http::HttpClientAdapter>()> traceTransport;
  // Where the outside probes go. Empty: ConnectionCheckSettings::fromEnvironment().
  std::optional<ConnectionCheckSettings> settings;
};

// The tunnel-up answer of a tunnel status by its member name: "connected" true,
// "disconnected" false, any other none (the status type lives with the VPN drivers, which
// this folder does not include).
std::optional<bool> tunnelUpFromStatus(std::string_view statusName);

class ConnectionCheck {
 public:
  static constexpr time::Duration kProbeBound = std::chrono::seconds(6);
  // The debug line of a failed probe: this tag, then "probe failed: " and the error.
  static constexpr const char* kLogTag = "ConnectionCheck";

  // Replaces the collaborators (the app's entry, tests); settings are read again.
  static void configure(ConnectionCheckContext context);
  static const ConnectionCheckSettings& settings();

  // One check. Probe errors never make it fail.
  static toolkit::async::Future<ConnectionCheckResult> run(bool connectFailedHint, ConnectionProbes probes,
                                                           std::string protocol, std::string serviceId,
                                                           ConnectionCheckRunOptions options = {});

  // The live probes: the tunnel-up function given, the device link, system name lookups, the
  // API client's reachable candidate, the exit trace and the named ones.
  static ConnectionProbes liveProbes(std::function<toolkit::async::Future<std::optional<bool>>()> tunnelUp,
                                     LiveProbeOptions options = {});

  // Whether the device has a link of its own, from the given interface names or the system's
  // (bounded by 6 s); none when it cannot tell.
  static toolkit::async::Future<std::optional<bool>> deviceLinkStatus(
      std::function<toolkit::async::Future<std::vector<std::string>>()> interfaceNames = nullptr);
  // deviceLinkStatus with unknown counted as no link.
  static toolkit::async::Future<bool> deviceLinkUp();
  static bool hasDeviceLink(const std::vector<std::string>& interfaceNames) { return app::hasDeviceLink(interfaceNames); }

  // True only when the device is surely offline: never while a reconnect hold is armed, true
  // without a link, and with a link only when none of four probes (the primary API host's and
  // the site mirror's lookups, the exit trace, a reachable API candidate) answered within 6 s.
  static toolkit::async::Future<bool> definitelyOffline();

  // The distinct, non-empty host parts of the API client's base addresses, in their order.
  static std::vector<std::string> dnsHosts();
  // The public host names the DNS step resolves (a setting).
  static std::vector<std::string> publicDnsHosts() { return settings().publicDnsHosts; }

  // The client identity's install channel text, loading the identity first when it is empty.
  static toolkit::async::Future<std::string> installChannel();

  // The exit trace probe: GET of the trace path to every trace host at once (6 s each, no
  // redirects, a bounded plain-text body); the first trace, or none once all ended without one.
  static toolkit::async::Future<std::optional<ConnectionTrace>> traceExit();

  // The probe's answer within 6 s, or none (a time-out or an error, with its debug line).
  template <class T>
  static toolkit::async::Future<std::optional<T>> _safe(std::function<toolkit::async::Future<T>()> probe);
  // _safe with none counted as false.
  static toolkit::async::Future<bool> _safeBool(std::function<toolkit::async::Future<bool>()> probe);
  static void _logProbeFailure(const std::exception_ptr& error);

  // The exit address the trace saw the last time a check ran with the tunnel down.
  static const std::string& _directExitIp();
  static void _setDirectExitIp(std::string address);

  // Kept for the home screen's callers: the same as the free functions.
  static bool splitSendsOthersDirect(const json::Json& config, const std::string& serviceId) {
    return app::splitSendsOthersDirect(config, serviceId);
  }
  static const char* supportIntroKey(const std::string& report);
};

template <class T>
toolkit::async::Future<std::optional<T>> ConnectionCheck::_safe(std::function<toolkit::async::Future<T>()> probe) {
  toolkit::async::Completer<std::optional<T>> done;
  toolkit::async::Future<T> work;
  try {
    work = toolkit::async::timeout(probe(), kProbeBound);
  } catch (...) {
    _logProbeFailure(std::current_exception());
    done.complete(std::nullopt);
    return done.future();
  }
  work.onComplete([done](const toolkit::async::Future<T>& answered) {
    if (std::exception_ptr error = answered.error()) {
      _logProbeFailure(error);
      done.tryComplete(std::nullopt);
      return;
    }
    done.tryComplete(std::optional<T>(answered.value()));
  });
  return done.future();
}

}  // namespace korvel::app
