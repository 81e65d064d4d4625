// One connection check: the four steps in order, each probe guarded, then the facts, the
// verdict and the result.

#include <memory>
#include <utility>

#include "app/services/api_base/api_endpoint.h"
#include "app/services/quality/connection_check/connection_check.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Completer;
using async::Future;
using async::Task;

namespace {

// The guarded answer of a probe, none when there is no such probe.
template <class T>
Future<std::optional<T>> ask(const std::function<Future<T>()>& probe) {
  if (!probe) return async::makeReadyFuture(std::optional<T>());
  return ConnectionCheck::_safe<T>(probe);
}

// The same for a probe that itself may answer none.
template <class T>
Future<std::optional<T>> askOptional(const std::function<Future<std::optional<T>>()>& probe) {
  Completer<std::optional<T>> done;
  ask(probe).onComplete([done](const Future<std::optional<std::optional<T>>>& answered) {
    if (answered.hasError() || !answered.value()) {
      done.complete(std::nullopt);
      return;
    }
    done.complete(*answered.value());
  });
  return done.future();
}

// true when any host of the set resolved, false when none did, none without hosts (or
// without a way to resolve them). Every host is looked up at once.
Future<std::optional<bool>> resolveSet(const std::function<Future<bool>(std::string)>& resolves,
                                       const std::vector<std::string>& hosts) {
  Completer<std::optional<bool>> done;
  if (!resolves || hosts.empty()) {
    done.complete(std::nullopt);
    return done.future();
  }
  struct Tally {
    std::size_t left = 0;
    bool any = false;
  };
  auto tally = std::make_shared<Tally>();
  tally->left = hosts.size();
  for (const std::string& host : hosts) {
    ConnectionCheck::_safeBool([resolves, host] { return resolves(host); })
        .onComplete([done, tally](const Future<bool>& answered) {
          tally->any = tally->any || (!answered.hasError() && answered.value());
          if (--tally->left == 0) done.complete(tally->any);
        });
  }
  return done.future();
}

DnsScope scopeOf(bool own, bool publicHosts) {
  if (own && publicHosts) return DnsScope::full;
  if (own) return DnsScope::ownOnly;
  if (publicHosts) return DnsScope::publicOnly;
  return DnsScope::none;
}

struct Run {
  bool connectFailedHint = false;
  ConnectionProbes probes;
  std::string protocol;
  std::string serviceId;
  ConnectionCheckRunOptions options;
};

void report(const Run& run, ConnectionCheckStep step, StepResult result) {
  if (!run.options.onStep) return;
  try {
    run.options.onStep(step, result);
  } catch (...) {
    // The caller's display is not the check's concern.
  }
}

Task<ConnectionCheckResult> runTask(Run run) {
  ApiEndpoint::clearRaceBackoff();
  async::Executor& executor = *async::Executor::current();
  const time::WallTime startedAt = executor.clock().wallNow();
  const time::MonoTime started = executor.now();
  const ConnectionProbes& p = run.probes;
  const ConnectionCheckRunOptions& o = run.options;

  ConnectionCheckResult result;
  ConnectionCheckFacts& f = result.facts;
  f.locationChangeOffered = o.locationChangeOffered;
  f.draxoOffered = o.draxoOffered;
  f.usingDraxo = o.usingDraxo;
  f.relayEnabled = o.relayEnabled;
  f.vpnSelected = o.vpnSelected;

  const Future<std::optional<bool>> upAsked = askOptional(p.tunnelUp);
  const std::optional<bool> up = co_await upAsked;

  if (!up) {
    for (ConnectionCheckStep step : kConnectionCheckSteps) report(run, step, StepResult::skipped);
  } else if (!*up) {
    const Future<std::optional<std::string>> apiAsked = askOptional(p.apiReachable);
    const std::optional<std::string> api = co_await apiAsked;
    const Future<std::optional<ConnectionTrace>> traceAsked = askOptional(p.trace);
    const std::optional<ConnectionTrace> trace = co_await traceAsked;
    if (trace) {
      result.exitIp = trace->ip;
      result.exitCountry = trace->country;
      ConnectionCheck::_setDirectExitIp(trace->ip);
    }
    f.withoutVpn = api || trace ? StepResult::passed : StepResult::failed;
    if (f.withoutVpn == StepResult::failed && p.deviceLinkUp) {
      const Future<bool> linkAsked = ConnectionCheck::_safeBool(p.deviceLinkUp);
      f.deviceLinkUp = co_await linkAsked;
    }
    report(run, ConnectionCheckStep::withoutVpn, f.withoutVpn);
    f.tunnel = StepResult::failed;
    report(run, ConnectionCheckStep::tunnel, f.tunnel);
    result.apiHost = api.value_or("");
  } else {
    f.withoutVpn = StepResult::skipped;
    report(run, ConnectionCheckStep::withoutVpn, f.withoutVpn);
    f.tunnel = StepResult::passed;
    report(run, ConnectionCheckStep::tunnel, f.tunnel);

    const Future<std::optional<TunnelAdapterState>> adapterAsked = ask(p.tunnelAdapter);
    f.adapter = (co_await adapterAsked).value_or(TunnelAdapterState::unknown);

    const Future<std::optional<bool>> ownAsked = resolveSet(p.resolves, ConnectionCheck::dnsHosts());
    const Future<std::optional<bool>> publicAsked = resolveSet(p.resolves, ConnectionCheck::publicDnsHosts());
    const std::optional<bool> own = co_await ownAsked;
    const std::optional<bool> publicHosts = co_await publicAsked;
    result.dnsScope = scopeOf(own.value_or(false), publicHosts.value_or(false));
    f.dnsOwnOnly = result.dnsScope == DnsScope::ownOnly;
    if (!own && !publicHosts) {
      f.dns = StepResult::skipped;
    } else {
      f.dns = (publicHosts ? *publicHosts : *own) ? StepResult::passed : StepResult::failed;
    }
    if (f.adapter == TunnelAdapterState::noAddress || f.adapter == TunnelAdapterState::noDns) f.dns = StepResult::failed;
    report(run, ConnectionCheckStep::dns, f.dns);

    const Future<std::optional<ConnectionTrace>> traceAsked = askOptional(p.trace);
    const std::optional<ConnectionTrace> trace = co_await traceAsked;
    if (trace) {
      result.exitIp = trace->ip;
      result.exitCountry = trace->country;
    }
    bool egress = trace.has_value();
    if (own == true) {
      const Future<std::optional<std::string>> apiAsked = askOptional(p.apiReachable);
      if (const std::optional<std::string> api = co_await apiAsked) {
        egress = true;
        result.apiHost = *api;
      }
    }

    std::optional<bool> captured;
    if (p.routesCaptured) {
      const Future<std::optional<bool>> routesAsked = askOptional(p.routesCaptured);
      captured = co_await routesAsked;
    }
    const LeakCheck leak = detectLeak(ConnectionCheck::_directExitIp(), result.exitIp, o.expectedExitIps, captured);
    f.leak = leak.status;
    result.leakReason = leak.reason;
    if (captured) result.notes.push_back(std::string("routes: ") + (*captured ? "tunnel" : "bypass"));

    const Future<std::optional<bool>> splitAsked = ask(p.splitOthersDirect);
    f.splitOthersDirect = (co_await splitAsked).value_or(false);

    f.egress = egress ? StepResult::passed : StepResult::failed;
    report(run, ConnectionCheckStep::egress, f.egress);

    const Future<std::optional<bool>> stillAsked = askOptional(p.tunnelUp);
    if ((co_await stillAsked) == false) {
      f.tunnel = StepResult::failed;
      report(run, ConnectionCheckStep::tunnel, f.tunnel);
    }
    f.deviceLinkUp = false;
  }

  if (o.readConnectResult) {
    try {
      f.connectResult = o.readConnectResult();
    } catch (...) {
      f.connectResult = std::nullopt;
    }
    f.connectFailedHint = false;
  } else {
    f.connectFailedHint = run.connectFailedHint;
  }

  result.outcome = evaluate(f);
  result.startedAt = startedAt;
  result.tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(executor.now() - started).count();
  result.protocol = std::move(run.protocol);
  result.serviceId = std::move(run.serviceId);
  result.location = o.location;
  co_return result;
}

}  // namespace

Future<ConnectionCheckResult> ConnectionCheck::run(bool connectFailedHint, ConnectionProbes probes, std::string protocol,
                                                  std::string serviceId, ConnectionCheckRunOptions options) {
  return runTask(Run{.connectFailedHint = connectFailedHint,
                     .probes = std::move(probes),
                     .protocol = std::move(protocol),
                     .serviceId = std::move(serviceId),
                     .options = std::move(options)})
      .future();
}

}  // namespace korvel::app
