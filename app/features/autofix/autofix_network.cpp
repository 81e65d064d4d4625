/*
 * Finds out where a connection fault lies by working through stages: traffic through the tunnel,
 * stopping the VPN, API and trace probes without it, then either location latencies or the device
 * link. The public calls start coroutines and hand out their futures. An Ownership value captured
 * at the start is checked again after waits, because the account can change while a coroutine is
 * suspended. Helpers turn probe errors and time-outs into empty answers, so mainly lost ownership
 * ends a measurement early. The collaborators come from one shared context, which configure should
 * set before a measurement starts.
 */
#include "app/features/autofix/autofix_network.h"

#include <exception>
#include <utility>

#include "app/features/autofix/autofix_bypass.h"
#include "app/features/autofix/network/autofix_reach_selection.h"
#include "app/features/best_location/probes/https_location_probe.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/locations/full_package_list.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;
using async::Future;
using async::Task;

constexpr const char* kTag = "autofix";

// Read at each use, not captured per measurement: a configure during a run affects the stages that
// have not read it yet.
AutofixNetworkContext& context() {
  static AutofixNetworkContext given;
  return given;
}

// The probes are told the tunnel status as a ready answer and do not look it up, so the caller
// must pass the state that really applies.
ConnectionProbes probesFor(bool connected) {
  if (context().probes) return context().probes(connected);
  return ConnectionCheck::liveProbes(
      [connected] { return async::makeReadyFuture(std::optional<bool>(connected)); });
}

std::string flagText(bool value) { return value ? "true" : "false"; }

// "null" keeps "not measured" apart from a measured "false" in the log.
std::string flagText(const std::optional<bool>& value) { return value ? flagText(*value) : "null"; }

// Whether a measurement still belongs to its owner: the account revision and token owner it
// started with, the caller's predicate and the request scope.
class Ownership {
 public:
  // The revision and owner are read through _scope, as the parameter has been moved from by then.
  // This relies on _scope being declared before them, since members initialise in declaration
  // order.
  Ownership(AccountRequestScope scope, std::function<bool()> isCurrent)
      : _scope(std::move(scope)),
        _isCurrent(std::move(isCurrent)),
        _revision(_scope.state().accountRevision()),
        _owner(_scope.state().accessTokenOwner(_scope.state().accessToken())) {}

  // Compares the token's owner, not the token, so a replaced token with the same owner still
  // holds. An empty predicate counts as current.
  bool holds() const {
    const AccountSessionState& live = _scope.state();
    return live.accountRevision() == _revision && live.accessTokenOwner(live.accessToken()) == _owner &&
           (!_isCurrent || _isCurrent()) && _scope.isCurrent();
  }
  void require() const {
    if (!holds()) throw AutofixNetworkSuperseded();
  }
  // The predicate carries its own copy, so it stays valid after the coroutine that made it has
  // ended.
  std::function<bool()> test() const {
    return [self = *this] { return self.holds(); };
  }
  const AccountRequestScope& scope() const { return _scope; }
  const std::function<bool()>& isCurrent() const { return _isCurrent; }

 private:
  AccountRequestScope _scope;
  std::function<bool()> _isCurrent;
  int _revision;
  std::string _owner;
};

// The answer within the bound; none for an error or a time-out.
template <class T>
Task<std::optional<T>> bounded(Future<T> work, time::Duration bound) {
  // When T is itself optional the result has two layers: an empty outer one means error or
  // time-out, an empty inner one means the work answered with nothing.
  try {
    const Future<T> limited = async::timeout(work, bound);
    co_return co_await limited;
  } catch (...) {
    // This also swallows an AutofixNetworkSuperseded thrown by the work, so callers must call
    // require() after the wait to end a superseded run.
    co_return std::nullopt;
  }
}

// A probe function's answer within the connection check's bound; none when the function is
// missing, failed or was silent.
template <class T>
Future<std::optional<T>> askProbe(const std::function<Future<T>()>& probe) {
  if (!probe) return async::makeReadyFuture(std::optional<T>());
  return ConnectionCheck::_safe<T>(probe);
}

Task<std::optional<AutofixBypassFacts>> bypassProbe() {
  const std::optional<std::optional<AutofixBypassFacts>> answer =
      co_await bounded(AutofixBypass::probe(AutofixNetwork::kBypassBound), AutofixNetwork::kBypassBound);
  // Merges both layers: a time-out, an error and a probe without facts all come back as none.
  co_return answer ? *answer : std::nullopt;
}

std::string bypassText(const std::optional<AutofixBypassFacts>& facts) {
  return facts ? flagText(facts->internet) : "null";
}

// Result for a VPN that would not stop. The bypass answer goes only to the log; link is true
// whatever it says, and the direct, API and reach facts keep their defaults.
Task<AutofixNetworkFacts> stuckFacts(Ownership ownership, std::optional<bool> tunnel) {
  const std::optional<AutofixBypassFacts> around = co_await bypassProbe();
  ownership.require();
  log::debug(kTag, "network: stuck tunnel, around it: " + (around ? bypassText(around) : std::string("unavailable")));
  co_return AutofixNetworkFacts{.wasConnected = true, .tunnel = tunnel, .link = true, .stuck = true};
}

// Only an answered false means no link; a missing probe, an error or a time-out gives true.
Task<bool> linkTest(ConnectionProbes probes) {
  if (!probes.deviceLinkUp) co_return true;
  const std::optional<bool> answer = co_await bounded(probes.deviceLinkUp(), ConnectionCheck::kProbeBound);
  // A link test that cannot answer does not prove the device offline.
  co_return answer.value_or(true);
}

// Takes the arguments by value so that the callbacks live in the coroutine across its suspensions.
Task<AutofixNetworkFacts> measureTask(AutofixMeasureArgs args) {
  const Ownership ownership(args.accountScope, args.isCurrent);
  ownership.require();

  // Stays empty when the tunnel is not up, so readers can tell "not tested" from false, which
  // means tested without traffic.
  std::optional<bool> tunnel;
  if (args.tunnelUp) {
    // One bound covers the whole chain of traffic checks; running out of time counts as no
    // traffic.
    tunnel = (co_await bounded(AutofixNetwork::trafficProbe(), AutofixNetwork::kTunnelProbeBound)).value_or(false);
    ownership.require();
  }
  const bool wasConnected = args.tunnelUp || args.tunnelConnecting;
  log::debug(kTag, "network: tunnelUp=" + flagText(args.tunnelUp) + " connecting=" + flagText(args.tunnelConnecting) +
                       " tunnelInternet=" + flagText(tunnel));

  if (args.tunnelUp && tunnel == true) {
    co_await bypassProbe();
    ownership.require();
  }

  // A VPN that is still connecting is stopped too, as the probes further down are meant to run
  // without a tunnel.
  if (wasConnected) {
    // The failure is kept and dealt with after the try block because C++ does not allow co_await
    // inside a catch handler.
    std::exception_ptr stopFailure;
    try {
      // Thrown so that a missing callback takes the same path as a stop that failed.
      if (!args.disconnect) throw async::StateError("no way to stop the VPN");
      const Future<void> stopping = args.disconnect();
      co_await stopping;
    } catch (const AutofixNetworkSuperseded&) {
      // Must pass through: caught below, a superseded run would be reported as a stuck tunnel.
      throw;
    } catch (...) {
      stopFailure = std::current_exception();
    }
    if (stopFailure) {
      log::debug(kTag, "network: the VPN did not stop (" + async::describe(stopFailure) + "), measuring around the tunnel");
      co_return co_await stuckFacts(ownership, tunnel);
    }
    ownership.require();
    log::debug(kTag, "network: the VPN is off, measuring directly");
    // Under the hold a direct probe would say nothing about the network, so only the bypass is
    // asked. Any facts prove a link, even with internet=false; no facts give link=false.
    if (args.held && args.held()) {
      const std::optional<AutofixBypassFacts> around = co_await bypassProbe();
      ownership.require();
      log::debug(kTag, "network: held, measured around the hold: internet=false " + bypassText(around));
      co_return AutofixNetworkFacts{.wasConnected = wasConnected, .tunnel = tunnel, .link = around.has_value()};
    }
  }

  const ConnectionProbes probes = probesFor(false);
  ownership.require();
  // Both probes are asked before either is awaited, so their waits can overlap.
  const Future<std::optional<std::optional<std::string>>> apiAsked = askProbe(probes.apiReachable);
  ownership.require();
  const Future<std::optional<std::optional<ConnectionTrace>>> traceAsked = askProbe(probes.trace);
  // Both are bounded by the connection check's probe bound and never fail.
  const std::optional<std::optional<std::string>> apiAnswer = co_await apiAsked;
  const std::optional<std::optional<ConnectionTrace>> traceAnswer = co_await traceAsked;
  ownership.require();
  const std::optional<std::string> apiHost = apiAnswer ? *apiAnswer : std::nullopt;
  const bool traced = traceAnswer && *traceAnswer;

  // Selection runs before the reach probes. Its answer is not used here, and a failure or time-out
  // does not stop the measurement.
  if (apiHost) {
    std::function<bool()> owned = ownership.test();
    // Chosen before the wait: g++ 12 mis-evaluates a conditional inside a co_await expression.
    Future<std::string> selecting;
    if (context().selectOwned) {
      selecting = context().selectOwned(owned);
    } else {
      selecting = ApiEndpoint::select(owned);
    }
    co_await bounded(selecting, AutofixNetwork::kReachBound);
    ownership.require();
  }

  std::vector<AutofixReachProbe> reach;
  if (apiHost || traced) {
    // If this bound runs out, the whole list is lost, including locations already measured. A
    // catalogue that takes its full 6 s leaves 6 s of the 12 for the latencies.
    const std::optional<std::vector<AutofixReachProbe>> probed = co_await bounded(
        AutofixNetwork::reachProbes(args.accountScope, ownership.test()), AutofixNetwork::kReachBound);
    ownership.require();
    if (probed) reach = *probed;
  }

  const bool direct = apiHost.has_value() || traced;
  // An API or trace answer already proves a link, so the device is asked only when both gave
  // nothing.
  bool link = direct;
  if (!link) {
    link = co_await linkTest(probes);
    ownership.require();
    if (link) {
      co_await bypassProbe();
      ownership.require();
    }
  }
  log::debug(kTag, "network: direct internet=" + flagText(direct) + " api=" + apiHost.value_or("null") +
                       " link=" + flagText(link) + " reach=" + std::to_string(reach.size()));
  co_return AutofixNetworkFacts{.wasConnected = wasConnected,
                                .tunnel = tunnel,
                                .direct = direct,
                                .api = apiHost.has_value(),
                                .link = link,
                                .reach = std::move(reach)};
}

// A failed measurement becomes ok=false; only lost ownership is meant to leave as an exception.
Task<AutofixReachProbe> reachOne(std::shared_ptr<LocationProbe> probe, VpnPackage package, Ownership ownership) {
  ownership.require();
  std::optional<time::Duration> latency;
  try {
    const Task<std::optional<time::Duration>> measuring = probe->measure(package);
    latency = co_await measuring;
  } catch (...) {
    latency.reset();
  }
  ownership.require();
  // Whole milliseconds, rounded down: 47,900 µs gives 47 and 400 µs gives 0. As a missing latency
  // also gives 0, readers must look at ok.
  const int rttMs =
      latency ? static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(*latency).count() / 1000) : 0;
  co_return AutofixReachProbe{.region = package.location.value_or(""), .ok = latency.has_value(), .rttMs = rttMs};
}

Task<std::vector<AutofixReachProbe>> reachTask(AccountRequestScope scope, std::function<bool()> isCurrent) {
  const Ownership ownership(scope, std::move(isCurrent));
  ownership.require();

  const auto& read = context().catalogue;
  Future<DataOrFailure<std::vector<VpnCountry>>> reading;
  // A reader that throws before returning a future is turned into a failed future, so bounded
  // treats both kinds of failure alike.
  try {
    reading = read ? read(scope, ownership.test())
                   : getFullPackageList({.accountScope = scope, .isCurrent = ownership.test()}).future();
  } catch (...) {
    reading = async::makeFailedFuture<DataOrFailure<std::vector<VpnCountry>>>(std::current_exception());
  }
  const std::optional<DataOrFailure<std::vector<VpnCountry>>> catalogue =
      co_await bounded(reading, AutofixNetwork::kCatalogueBound);
  ownership.require();
  // A time-out, a failed read and a success without data all give an empty list, not an error.
  if (!catalogue || !catalogue->isSuccess() || !catalogue->data()) co_return std::vector<AutofixReachProbe>{};

  const std::vector<VpnPackage> packages = selectReachPackages(*catalogue->data());
  if (packages.empty()) co_return std::vector<AutofixReachProbe>{};

  const auto& makeProbe = context().locationProbe;
  const std::shared_ptr<LocationProbe> probe =
      makeProbe ? makeProbe()
                : std::make_shared<HttpsLocationProbe>(
                      HttpsLocationProbeArgs{.samples = 1, .timeout = AutofixNetwork::kLatencyRequestBound});
  // All locations share one probe, so it may be closed only after the last task has finished.
  std::vector<Task<AutofixReachProbe>> running;
  running.reserve(packages.size());
  for (const VpnPackage& package : packages) running.push_back(reachOne(probe, package, ownership));
  std::vector<AutofixReachProbe> results;
  std::exception_ptr failure;
  // Goes on awaiting after a failure, so no measurement is left using the probe when it closes.
  // Only the first failure is kept; results stay in package order.
  for (const Task<AutofixReachProbe>& one : running) {
    try {
      results.push_back(co_await one);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  // An error on closing is dropped, as the measurements are already complete. The kept failure is
  // rethrown only afterwards, so the probe is closed on that path too.
  try {
    probe->close();
  } catch (...) {
  }
  if (failure) std::rethrow_exception(failure);
  co_return results;
}

// Each check runs only if the one before found nothing, and the first positive answer ends the
// chain.
Task<bool> trafficTask() {
  try {
    const ConnectionProbes probes = probesFor(true);
    const std::optional<std::optional<std::string>> api = co_await askProbe(probes.apiReachable);
    // The outer layer says the probe answered, the inner one that it found a host; both are
    // needed.
    if (api && *api) co_return true;
    const std::optional<std::optional<ConnectionTrace>> trace = co_await askProbe(probes.trace);
    if (trace && *trace) co_return true;
    const AutofixNetworkContext& given = context();
    const Future<bool> raced = raceConnectivityFallback(
        given.fallbackEndpoints ? *given.fallbackEndpoints : defaultFallbackEndpoints(), given.fallbackTransport);
    co_return co_await raced;
  } catch (...) {
    // Turning every exception into false is what keeps trafficProbe from failing.
    co_return false;
  }
}

}  // namespace

// Replaces the context as a whole: a member left empty drops an earlier override.
void AutofixNetwork::configure(AutofixNetworkContext given) { context() = std::move(given); }

Future<AutofixNetworkFacts> AutofixNetwork::measure(AutofixMeasureArgs args) { return measureTask(std::move(args)).future(); }

Future<std::vector<AutofixReachProbe>> AutofixNetwork::reachProbes(AccountRequestScope accountScope,
                                                                   std::function<bool()> isCurrent) {
  return reachTask(std::move(accountScope), std::move(isCurrent)).future();
}

Future<bool> AutofixNetwork::trafficProbe() { return trafficTask().future(); }

}  // namespace korvel::app
