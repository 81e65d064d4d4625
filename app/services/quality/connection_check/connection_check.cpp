// The connection check's probes: guarding, the device link, name lookups, the exit trace,
// the own DNS hosts, the install channel and the offline decision. The run itself is in
// connection_check_run.cpp.

#include "app/services/quality/connection_check/connection_check.h"

#include <memory>
#include <utility>

#include "app/services/api/client_identity.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "lib/log/log.h"
#include "lib/text/url.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/http/http_client.h"
#include "platform/toolkit/http/http_overrides.h"
#include "platform/toolkit/io/net/host_resolver.h"
#include "platform/toolkit/io/net/network_interfaces.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace http = toolkit::http;
namespace net = toolkit::io::net;
using async::Completer;
using async::Future;
using async::Task;

namespace {

// A trace reply is a few hundred bytes; anything past this is not one.
constexpr std::size_t kMaxTraceBytes = 8 * 1024;

struct CheckState {
  ConnectionCheckContext context;
  std::optional<ConnectionCheckSettings> settings;
  std::string directExitIp;
};

CheckState& state() {
  static auto* s = new CheckState();
  return *s;
}

Future<std::vector<std::string>> systemLookup(std::string host) {
  // Never destroyed: a lookup may still be in flight when the engine stops.
  static auto* resolver = new net::HostResolver(2);
  Completer<std::vector<std::string>> done;
  resolver->resolve(std::move(host)).onComplete([done](const Future<std::vector<net::IpAddress>>& answered) {
    if (std::exception_ptr error = answered.error()) {
      done.completeError(error);
      return;
    }
    std::vector<std::string> addresses;
    for (const net::IpAddress& address : answered.value()) addresses.push_back(address.toString());
    done.complete(std::move(addresses));
  });
  return done.future();
}

Future<std::vector<std::string>> lookup(std::string host) {
  const auto& fixed = state().context.fixedAddresses;
  if (const auto it = fixed.find(host); it != fixed.end()) {
    return toolkit::async::makeReadyFuture(std::vector<std::string>{it->second});
  }
  const auto& given = state().context.lookup;
  return given ? given(std::move(host)) : systemLookup(std::move(host));
}

std::vector<std::string> systemInterfaceNames() {
  std::vector<std::string> names;
  for (const net::NetworkInterface& nic : net::listIpv4Interfaces()) names.push_back(nic.name);
  return names;
}

// Whether the host resolves to at least one address (a failed lookup fails).
Future<bool> resolvesTo(std::string host) {
  Completer<bool> done;
  lookup(std::move(host)).onComplete([done](const Future<std::vector<std::string>>& answered) {
    if (std::exception_ptr error = answered.error()) {
      done.completeError(error);
      return;
    }
    done.complete(!answered.value().empty());
  });
  return done.future();
}

Task<std::optional<ConnectionTrace>> fetchTrace(http::HttpClient client, std::string url) {
  try {
    http::Response response = co_await client.get(url);
    if (response.statusCode == 200 && !response.body.empty()) co_return ConnectionTrace::parse(response.body);
    log::debug(ConnectionCheck::kLogTag, "trace " + url + ": status " + std::to_string(response.statusCode));
  } catch (...) {
    // An error is no trace.
    log::debug(ConnectionCheck::kLogTag, "trace " + url + " failed: " + async::describe(std::current_exception()));
  }
  co_return std::nullopt;
}

}  // namespace

std::optional<bool> tunnelUpFromStatus(std::string_view statusName) {
  if (statusName == "connected") return true;
  if (statusName == "disconnected") return false;
  return std::nullopt;
}

void ConnectionCheck::configure(ConnectionCheckContext context) {
  CheckState& s = state();
  s.settings = context.settings;
  s.context = std::move(context);
}

const ConnectionCheckSettings& ConnectionCheck::settings() {
  CheckState& s = state();
  if (!s.settings) s.settings = ConnectionCheckSettings::fromEnvironment();
  return *s.settings;
}

const char* ConnectionCheck::supportIntroKey(const std::string& report) {
  return connectionCheckSupportIntroKey(report) == "connection_check_support_intro_no_vpn"
             ? "connection_check_support_intro_no_vpn"
             : "connection_check_support_intro";
}

void ConnectionCheck::_logProbeFailure(const std::exception_ptr& error) {
  try {
    log::debug(kLogTag, "probe failed: " + async::describe(error));
  } catch (...) {
  }
}

Future<bool> ConnectionCheck::_safeBool(std::function<Future<bool>()> probe) {
  Completer<bool> done;
  _safe<bool>(std::move(probe)).onComplete(
      [done](const Future<std::optional<bool>>& answered) { done.complete(!answered.hasError() && answered.value() == true); });
  return done.future();
}

const std::string& ConnectionCheck::_directExitIp() { return state().directExitIp; }

void ConnectionCheck::_setDirectExitIp(std::string address) { state().directExitIp = std::move(address); }

// ---- the device link ----

Future<std::optional<bool>> ConnectionCheck::deviceLinkStatus(std::function<Future<std::vector<std::string>>()> interfaceNames) {
  std::function<Future<std::vector<std::string>>()> names = std::move(interfaceNames);
  if (!names) {
    names = [] {
      const auto& given = state().context.interfaceNames;
      return async::makeReadyFuture(given ? given() : systemInterfaceNames());
    };
  }
  Completer<std::optional<bool>> done;
  Future<std::vector<std::string>> listed;
  try {
    listed = async::timeout(names(), kProbeBound);
  } catch (...) {
    done.complete(std::nullopt);
    return done.future();
  }
  listed.onComplete([done](const Future<std::vector<std::string>>& answered) {
    if (answered.hasError()) {
      done.complete(std::nullopt);
      return;
    }
    done.complete(hasDeviceLink(answered.value()));
  });
  return done.future();
}

Future<bool> ConnectionCheck::deviceLinkUp() {
  Completer<bool> done;
  deviceLinkStatus().onComplete([done](const Future<std::optional<bool>>& answered) {
    done.complete(!answered.hasError() && answered.value() == true);
  });
  return done.future();
}

// ---- the live probes ----

ConnectionProbes ConnectionCheck::liveProbes(std::function<Future<std::optional<bool>>()> tunnelUp,
                                             LiveProbeOptions options) {
  return ConnectionProbes{
      .tunnelAdapter = std::move(options.tunnelAdapter),
      .tunnelUp = std::move(tunnelUp),
      .deviceLinkUp = [] { return deviceLinkUp(); },
      .resolves = [](std::string host) { return async::timeout(resolvesTo(std::move(host)), kProbeBound); },
      .apiReachable = [] { return ApiEndpoint::reachableCandidate(); },
      .trace = [] { return traceExit(); },
      .routesCaptured = std::move(options.routesCaptured),
      .splitOthersDirect = std::move(options.splitOthersDirect),
  };
}

std::vector<std::string> ConnectionCheck::dnsHosts() {
  std::vector<std::string> hosts;
  for (const std::string& base : ApiEndpoint::candidates()) {
    const std::optional<text::Url> url = text::Url::parse(base);
    if (!url) continue;
    const std::string host(url->bareHost());
    if (host.empty() || std::find(hosts.begin(), hosts.end(), host) != hosts.end()) continue;
    hosts.push_back(host);
  }
  return hosts;
}

namespace {

Task<std::string> installChannelTask() {
  if (!ClientIdentity::installKind().empty()) co_return ClientIdentity::installKind();
  const Future<void> loading = ClientIdentity::load();
  co_await loading;
  co_return ClientIdentity::installKind();
}

}  // namespace

Future<std::string> ConnectionCheck::installChannel() { return installChannelTask().future(); }

// ---- the exit trace ----

Future<std::optional<ConnectionTrace>> ConnectionCheck::traceExit() {
  const std::vector<std::string> urls = settings().traceUrls();
  Completer<std::optional<ConnectionTrace>> done;
  if (urls.empty()) {
    done.complete(std::nullopt);
    return done.future();
  }
  const auto& makeTransport = state().context.traceTransport;
  http::HttpClient client(http::BaseOptions{.responseType = http::ResponseType::plain,
                                            .connectTimeout = kProbeBound,
                                            .sendTimeout = kProbeBound,
                                            .receiveTimeout = kProbeBound,
                                            .totalTimeout = kProbeBound,
                                            .followRedirects = false,
                                            .validateStatus = [](int) { return true; },
                                            .maxResponseBytes = kMaxTraceBytes},
                          makeTransport ? makeTransport() : http::createHttpAdapter(*async::Executor::current()));
  auto left = std::make_shared<std::size_t>(urls.size());
  const auto finish = [done, client](std::optional<ConnectionTrace> trace) {
    if (done.tryComplete(std::move(trace))) {
      try {
        client.close(true);
      } catch (...) {
      }
    }
  };
  for (const std::string& url : urls) {
    Future<std::optional<ConnectionTrace>> attempt;
    try {
      attempt = async::timeout(fetchTrace(client, url).future(), kProbeBound);
    } catch (...) {
      if (--*left == 0) finish(std::nullopt);
      continue;
    }
    attempt.onComplete([left, finish](const Future<std::optional<ConnectionTrace>>& answered) {
      --*left;
      if (!answered.hasError() && answered.value()) {
        finish(answered.value());
      } else if (*left == 0) {
        finish(std::nullopt);
      }
    });
  }
  return done.future();
}

// ---- definitely offline ----

namespace {

// The decision of definitelyOffline once the device has a link: the first probe that says
// yes answers false; all no answers true; nothing within the bound answers false.
struct OfflineRace {
  Completer<bool> done;
  int left = 0;

  void answer(bool reached) {
    if (reached) {
      done.tryComplete(false);
    } else if (--left == 0) {
      done.tryComplete(true);
    }
  }
};

void startOfflineProbe(const std::shared_ptr<OfflineRace>& race, std::function<Future<bool>()> probe) {
  async::Executor& executor = *async::Executor::current();
  executor.post([race, probe = std::move(probe)] {
    Future<bool> asked;
    try {
      asked = probe();
    } catch (...) {
      race->answer(false);
      return;
    }
    asked.onComplete([race](const Future<bool>& answered) { race->answer(!answered.hasError() && answered.value()); });
  });
}

Future<bool> resolvesWithin(std::string host) {
  Completer<bool> done;
  if (host.empty()) {
    done.complete(false);
    return done.future();
  }
  async::timeout(resolvesTo(std::move(host)), ConnectionCheck::kProbeBound)
      .onComplete([done](const Future<bool>& answered) { done.complete(!answered.hasError() && answered.value()); });
  return done.future();
}

Task<bool> definitelyOfflineTask() {
  if (ReconnectHold::anyGateLive()) co_return false;
  const Future<std::optional<bool>> linkAsked = ConnectionCheck::deviceLinkStatus();
  std::optional<bool> link;
  try {
    link = co_await linkAsked;
  } catch (...) {
    co_return false;
  }
  if (!link) co_return false;
  if (!*link) co_return true;

  auto race = std::make_shared<OfflineRace>();
  race->left = 4;
  const ApiHostSettings& hosts = ApiEndpoint::context().hosts;
  const std::string primary = hosts.primaryHost;
  const std::string mirror = hosts.siteMirrorDomain;
  startOfflineProbe(race, [primary] { return resolvesWithin(primary); });
  startOfflineProbe(race, [mirror] { return resolvesWithin(mirror); });
  startOfflineProbe(race, [] {
    return ConnectionCheck::traceExit().then([](const std::optional<ConnectionTrace>& trace) { return trace.has_value(); });
  });
  startOfflineProbe(race, [] {
    return ApiEndpoint::reachableCandidate().then([](const std::optional<std::string>& host) { return host.has_value(); });
  });
  const Future<bool> decided = async::timeout(race->done.future(), ConnectionCheck::kProbeBound);
  try {
    co_return co_await decided;
  } catch (...) {
    co_return false;
  }
}

}  // namespace

Future<bool> ConnectionCheck::definitelyOffline() { return definitelyOfflineTask().future(); }

}  // namespace korvel::app
