#include "app/services/api_base/api_endpoint.h"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

#include "app/services/api_base/api_bases.h"
#include "app/services/api_base/health_race.h"
#include "app/services/api_base/race_backoff.h"
#include "app/services/polling/client_poll_policy.h"
#include "app/services/preferences/preferences.h"
#include "app/services/trust/mirror_pin_policy.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/when.h"
#include "platform/toolkit/http/http_overrides.h"

namespace korvel::app {
namespace {

using toolkit::async::Completer;
using toolkit::async::Executor;
using toolkit::async::Future;
using toolkit::async::Task;
namespace http = toolkit::http;

struct State {
  ApiEndpointContext context;
  BuiltInBases builtIn;
  std::string current;
  std::optional<std::string> restoredBase;
  bool selected = false;
  std::uint64_t generation = 0;
  std::map<std::string, time::WallTime> failedUntil;
  std::map<std::string, Future<std::optional<std::string>>> switching;
  std::map<std::string, Future<bool>> selectionProbes;
  std::optional<Future<bool>> keptAnswer;
  RaceBackoff backoff;
  std::optional<Future<void>> restoring;
  std::optional<Future<std::string>> selecting;
  std::uint64_t selectingId = 0;
  std::uint64_t nextSelectionId = 0;
  std::optional<Future<void>> pendingWrite;

  explicit State(ApiEndpointContext c) : context(std::move(c)), builtIn(BuiltInBases::from(context.hosts)) {
    current = builtIn.primary;
  }
};

State& state() {
  static State* s = new State(ApiEndpointContext{});
  return *s;
}

Executor& executor() {
  if (Executor* e = state().context.executor) return *e;
  if (Executor* e = Executor::current()) return *e;
  throw std::logic_error("ApiEndpoint used without an executor");
}

const time::Clock& clock() {
  if (Executor* e = state().context.executor) return e->clock();
  if (Executor* e = Executor::current()) return e->clock();
  return time::SystemClock::instance();
}

std::vector<std::string> trimmedUnique(const std::vector<std::string>& bases) {
  std::vector<std::string> out;
  for (const std::string& b : bases) {
    std::string t = trimBase(b);
    if (!t.empty() && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(std::move(t));
  }
  return out;
}

std::vector<std::string> provided(const DoorProvider& provider) {
  return provider ? trimmedUnique(provider()) : std::vector<std::string>{};
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

bool isKnown(const std::string& base) { return contains(ApiEndpoint::knownBases(), base); }

bool isBlocked(const std::string& base) {
  const State& s = state();
  auto it = s.failedUntil.find(base);
  return it != s.failedUntil.end() && it->second > clock().wallNow();
}

std::function<bool(std::size_t)> eligibleAmong(std::vector<std::string> bases) {
  return [bases = std::move(bases)](std::size_t i) { return !isBlocked(bases[i]); };
}

Future<bool> answered(bool value) {
  Completer<bool> done(executor());
  done.complete(value);
  return done.future();
}

// The doors that are not among `exclude`.
std::vector<std::string> doorsOutside(const std::vector<std::string>& exclude) {
  std::vector<std::string> out;
  for (const std::string& d : ApiEndpoint::emergencyDoors()) {
    if (!contains(exclude, d)) out.push_back(d);
  }
  return out;
}

MirrorPinPolicy pinPolicy() {
  const ApiEndpointContext& c = state().context;
  return MirrorPinPolicy({.parentDomains = {c.hosts.siteMirrorDomain, c.hosts.fallbackDomain}, .pins = c.mirrorPins});
}

TransportPtr plainTransport(Executor& e) {
  const ApiEndpointContext& c = state().context;
  if (c.makeTransport) return c.makeTransport(e);
  http::CurlAdapterSettings settings = c.curl;
  settings.badCertificateCallback = [](const http::PeerCertificate& certificate, const std::string& host, int port) {
    return ApiEndpoint::acceptsMirrorSubdomainCertificate(certificate, host, port);
  };
  // Made the process-wide way, so that the app's HTTP overrides put it under the reconnect hold.
  return http::createHttpAdapter(e, std::move(settings));
}

}  // namespace

// ---- context and lists ----

void ApiEndpoint::setContext(ApiEndpointContext context) {
  state() = State(std::move(context));
}

const ApiEndpointContext& ApiEndpoint::context() { return state().context; }

void ApiEndpoint::setDoorProviders(DoorProvider regular, DoorProvider all, DoorProvider fallback) {
  ApiEndpointContext& c = state().context;
  c.regularDoors = std::move(regular);
  c.allDoors = std::move(all);
  c.fallbackDoors = std::move(fallback);
}

std::string ApiEndpoint::current() { return state().current; }

std::vector<std::string> ApiEndpoint::candidates() {
  const State& s = state();
  std::vector<std::string> list = trimmedUnique(s.builtIn.all());
  if (s.context.domainConfig) appendUnique(list, trimmedUnique(s.context.domainConfig->apiBases()));
  appendUnique(list, provided(s.context.regularDoors));
  if (s.context.domainConfig) list = s.context.domainConfig->demoteBlocked(std::move(list));
  return list;
}

std::vector<std::string> ApiEndpoint::currentThenCandidates() {
  std::vector<std::string> list;
  if (std::string now = current(); !now.empty()) list.push_back(std::move(now));
  appendUnique(list, candidates());
  return list;
}

std::vector<std::string> ApiEndpoint::emergencyDoors() {
  const ApiEndpointContext& c = state().context;
  std::vector<std::string> doors = provided(c.regularDoors);
  appendUnique(doors, provided(c.allDoors));
  appendUnique(doors, provided(c.fallbackDoors));
  return doors;
}

std::vector<std::string> ApiEndpoint::knownBases() {
  std::vector<std::string> known = candidates();
  appendUnique(known, emergencyDoors());
  return known;
}

std::vector<std::string> ApiEndpoint::hosts() {
  std::vector<std::string> out;
  for (const std::string& base : candidates()) appendUnique(out, {hostOf(base)});
  return out;
}

std::vector<std::string> ApiEndpoint::allKnownHosts() {
  std::vector<std::string> out;
  for (const std::string& base : knownBases()) {
    const std::string host = hostOf(base);
    if (!host.empty()) appendUnique(out, {host});
  }
  const std::string host = hostOf(state().current);
  if (!host.empty()) appendUnique(out, {host});
  return out;
}

std::optional<std::string> ApiEndpoint::matchingBase(std::string_view url) {
  return app::matchingBase(url, knownBases());
}

std::string ApiEndpoint::originClass(std::string_view url) {
  const std::optional<std::string> match = matchingBase(url);
  if (!match) return "other";
  const BuiltInBases& b = state().builtIn;
  if (*match == b.primary) return "primary";
  if (*match == b.fallback) return "fallback";
  if (*match == b.mirror) return "mirror";
  if (contains(b.regional, *match)) return "ru_mirror";
  return "door";
}

std::string ApiEndpoint::replaceBase(std::string_view url, std::string_view from, std::string_view to) {
  return app::replaceBase(url, from, to);
}

// ---- probes and adoption ----

namespace {

Task<bool> probeTask(std::string base) {
  constexpr time::Duration kProbeTimeout = ApiEndpoint::kProbeTimeout;
  http::HttpClient client(http::BaseOptions{.connectTimeout = kProbeTimeout,
                                            .sendTimeout = kProbeTimeout,
                                            .receiveTimeout = kProbeTimeout,
                                            .totalTimeout = kProbeTimeout,
                                            .followRedirects = false});
  bool healthy = false;
  try {
    ApiEndpoint::configureMirrorHttpClient(client);
    http::Response response = co_await client.get(base + "/health");
    const json::Json& data = response.data;
    if (response.statusCode == 200 && response.decodedAsJson && data.is_object()) {
      auto status = data.find("status");
      healthy = status != data.end() && status->is_string() && *status == "success";
    }
  } catch (...) {
    // Any failure is an unhealthy answer.
  }
  try {
    client.close(true);
  } catch (...) {
  }
  co_return healthy;
}

Future<bool> freshProbe(const std::string& base) { return probeTask(base).future(); }

std::vector<Future<bool>> freshProbes(const std::vector<std::string>& bases) {
  std::vector<Future<bool>> probes;
  for (const std::string& b : bases) probes.push_back(freshProbe(b));
  return probes;
}

}  // namespace

Future<bool> ApiEndpoint::currentEndpointReachable() { return freshProbe(state().current); }

namespace {

Future<bool> sharedSelectionProbe(const std::string& base) {
  State& s = state();
  auto it = s.selectionProbes.find(base);
  if (it != s.selectionProbes.end()) return it->second;
  Future<bool> probe = freshProbe(base);
  s.selectionProbes.emplace(base, probe);
  return probe;
}

Future<bool>& keptAnswer() {
  State& s = state();
  if (!s.keptAnswer) s.keptAnswer = sharedSelectionProbe(*s.restoredBase);
  return *s.keptAnswer;
}

// Stores the adopted base; chained after the previous write.
Task<> writeTask(Future<void> previous, std::optional<std::string> value,
                              std::function<bool()> stillWanted) {
  if (previous.valid()) {
    try {
      co_await previous;
    } catch (...) {
    }
  }
  if (stillWanted && !stillWanted()) co_return;
  const std::string stored = value ? *value : state().current;
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_await prefs->setString(std::string(ApiEndpoint::kPreferenceKey), stored);
  } catch (...) {
    // The base stays adopted for this process whether or not it was stored.
  }
}

// Makes `base` current. An owned adoption (given isCurrent) does nothing once its caller
// is no longer current, and stores its own base only while it is still the latest change.
void adopt(const std::string& base, std::function<bool()> isCurrent = nullptr) {
  State& s = state();
  if (isCurrent && !isCurrent()) return;
  s.current = base;
  const std::uint64_t generation = ++s.generation;
  Future<void> previous = s.pendingWrite.value_or(Future<void>());
  if (isCurrent) {
    s.pendingWrite = writeTask(std::move(previous), base, [isCurrent, generation] {
      return isCurrent() && state().generation == generation;
    }).future();
  } else {
    s.pendingWrite = writeTask(std::move(previous), std::nullopt, nullptr).future();
  }
}

}  // namespace

// ---- restore, ready, warm-up ----

Future<void> ApiEndpoint::restore() {
  State& s = state();
  if (!s.restoring) s.restoring = restoreTask().future();
  return *s.restoring;
}

Task<> ApiEndpoint::restoreTask() {
  const std::uint64_t generation = state().generation;
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::optional<std::string> value = prefs->getString(kPreferenceKey);
    State& s = state();
    if (value && s.generation == generation) {
      const std::string base = trimBase(*value);
      if (isKnown(base)) {
        s.current = base;
        s.restoredBase = base;
      }
    }
  } catch (...) {
    // A read error leaves the primary API base.
  }
}

Future<std::string> ApiEndpoint::ready() {
  State& s = state();
  if (s.selected) {
    Completer<std::string> done(executor());
    done.complete(s.current);
    return done.future();
  }
  return readyTask().future();
}

Task<std::string> ApiEndpoint::readyTask() {
  co_await restore();
  State& s = state();
  if (s.selected) co_return s.current;
  if (s.restoredBase && *s.restoredBase == s.current) {
    const std::string restored = *s.restoredBase;
    Future<bool> kept = keptAnswer();
    const bool healthy = co_await kept;
    if (healthy && state().current == restored) state().selected = true;
    if (healthy) co_return restored;
  }
  Future<std::string> selection = select();
  if (s.restoredBase && *s.restoredBase == s.current && candidates().size() > 1) {
    const std::string restored = *s.restoredBase;
    Completer<std::string> first(executor());
    selection.onComplete([first](const Future<std::string>& done) { first.tryCompleteFrom(done); });
    sharedSelectionProbe(restored).onComplete([first, restored](const Future<bool>& probe) {
      if (!probe.hasError() && probe.value() && state().current == restored) {
        state().selected = true;
        first.tryComplete(restored);
      }
    });
    Future<std::string> answer = first.future();
    co_return co_await answer;
  }
  co_return co_await selection;
}

Future<void> ApiEndpoint::warmUp() { return warmUpTask().future(); }

Task<> ApiEndpoint::warmUpTask() {
  co_await restore();
  State& s = state();
  if (s.restoredBase && *s.restoredBase == s.current) {
    const std::string restored = *s.restoredBase;
    Future<bool> kept = keptAnswer();
    const bool healthy = co_await kept;
    if (healthy) {
      if (state().current == restored) state().selected = true;
      co_return;
    }
  }
  if (!state().selected) co_await select();
}

// ---- selection ----

Future<std::string> ApiEndpoint::select() {
  State& s = state();
  if (s.selecting) return *s.selecting;
  const std::uint64_t id = ++s.nextSelectionId;
  s.selectingId = id;
  Future<std::string> running = selectTask().future();
  if (!running.isReady() && state().selectingId == id) state().selecting = running;
  return running;
}

Task<std::string> ApiEndpoint::selectTask() {
  const std::uint64_t id = state().selectingId;
  co_await restore();
  const std::uint64_t generation = state().generation;
  const std::vector<std::string> list = candidates();
  if (list.size() > 1) {
    std::vector<Future<bool>> probes;
    for (const std::string& base : list) probes.push_back(sharedSelectionProbe(base));
    const RaceWinner winner =
        co_await firstAnsweredInPriority(executor(), std::move(probes), eligibleAmong(list), primaryPreferenceWindow);
    if (state().generation == generation) {
      if (winner) {
        adopt(list[*winner]);
      } else {
        const std::vector<std::string> doors = doorsOutside(list);
        const RaceWinner door =
            co_await firstAnsweredInPriority(executor(), freshProbes(doors), eligibleAmong(doors), primaryPreferenceWindow);
        if (door && state().generation == generation) adopt(doors[*door]);
      }
    }
  }
  State& s = state();
  s.selected = true;
  if (s.selectingId == id) {
    s.selecting.reset();
    s.selectionProbes.clear();
    s.selectingId = 0;
  }
  co_return s.current;
}

Future<std::string> ApiEndpoint::select(std::function<bool()> isCurrent) {
  return ownedSelectTask(std::move(isCurrent)).future();
}

Task<std::string> ApiEndpoint::ownedSelectTask(std::function<bool()> isCurrent) {
  if (!isCurrent()) co_return state().current;
  const std::uint64_t generation = state().generation;
  std::optional<std::string> stored;
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    stored = prefs->getString(kPreferenceKey);
  } catch (...) {
  }
  if (!isCurrent() || state().generation != generation) co_return state().current;
  if (stored && isKnown(trimBase(*stored))) state().current = trimBase(*stored);
  const std::vector<std::string> list = candidates();
  if (list.size() > 1) {
    const RaceWinner winner =
        co_await firstAnsweredInPriority(executor(), freshProbes(list), eligibleAmong(list), primaryPreferenceWindow);
    if (!isCurrent() || state().generation != generation) co_return state().current;
    if (winner) {
      adopt(list[*winner], isCurrent);
    } else {
      const std::vector<std::string> doors = doorsOutside(list);
      const RaceWinner door =
          co_await firstAnsweredInPriority(executor(), freshProbes(doors), eligibleAmong(doors), primaryPreferenceWindow);
      if (!isCurrent() || state().generation != generation) co_return state().current;
      if (door) adopt(doors[*door], isCurrent);
    }
  }
  if (isCurrent()) state().selected = true;
  co_return state().current;
}

// ---- failover ----

Future<std::optional<std::string>> ApiEndpoint::switchAfterFailure(std::string failed) {
  State& s = state();
  auto it = s.switching.find(failed);
  if (it != s.switching.end()) return it->second;
  Future<std::optional<std::string>> running = switchTask(failed).future();
  if (!running.isReady()) {
    s.switching.emplace(failed, running);
    running.onComplete([failed](const Future<std::optional<std::string>>& done) {
      State& st = state();
      auto entry = st.switching.find(failed);
      if (entry != st.switching.end() && entry->second == done) st.switching.erase(entry);
    });
  }
  return running;
}

namespace {

std::optional<std::string> afterLostSwitch(const std::string& failed) {
  const std::string& current = state().current;
  if (current == failed) return std::nullopt;
  return current;
}

}  // namespace

Task<std::optional<std::string>> ApiEndpoint::switchTask(std::string failed) {
  if (!isKnown(failed)) co_return std::nullopt;
  {
    State& s = state();
    s.failedUntil[failed] = clock().wallNow() + kFailedBaseBlock;
    ++s.generation;
    if (s.current != failed) co_return s.current;
    if (s.backoff.blocked(clock().now())) co_return std::nullopt;
  }
  const std::uint64_t generation = state().generation;
  std::vector<std::string> list = candidates();
  std::erase(list, failed);
  std::vector<Future<bool>> probes;
  for (const std::string& base : list) probes.push_back(isBlocked(base) ? answered(false) : freshProbe(base));
  const RaceWinner winner =
      co_await firstAnsweredInPriority(executor(), std::move(probes), eligibleAmong(list), primaryPreferenceWindow);
  if (state().generation != generation) co_return afterLostSwitch(failed);
  state().backoff.record(winner.has_value(), clock().now(), ClientPollPolicy::healthRaceBackoff());
  if (winner) {
    adopt(list[*winner]);
    co_return list[*winner];
  }
  std::vector<std::string> exclude = list;
  exclude.push_back(failed);
  const std::vector<std::string> doors = doorsOutside(exclude);
  if (!doors.empty()) {
    const RaceWinner door =
        co_await firstAnsweredInPriority(executor(), freshProbes(doors), eligibleAmong(doors), primaryPreferenceWindow);
    if (state().generation != generation) co_return afterLostSwitch(failed);
    if (door) {
      adopt(doors[*door]);
      co_return doors[*door];
    }
  }
  co_return afterLostSwitch(failed);
}

void ApiEndpoint::clearRaceBackoff() { state().backoff.clear(); }

// ---- reachability ----

Future<std::optional<std::string>> ApiEndpoint::reachableCandidate() { return reachableTask().future(); }

Task<std::optional<std::string>> ApiEndpoint::reachableTask() {
  const std::string current = state().current;
  if (!current.empty() && contains(candidates(), current)) {
    Future<bool> probe = freshProbe(current);
    Future<void> headStart = toolkit::async::delay(reachableHeadStart, executor());
    co_await toolkit::async::whenAny(probe, headStart);
    if (probe.isReady() && !probe.hasError() && probe.value()) co_return hostOf(current);
  }
  if (state().backoff.blocked(clock().now())) co_return std::nullopt;
  const std::vector<std::string> list = candidates();
  const RaceWinner winner = co_await firstHealthyInArrival(executor(), freshProbes(list));
  state().backoff.record(winner.has_value(), clock().now(), ClientPollPolicy::healthRaceBackoff());
  if (winner) co_return hostOf(list[*winner]);
  const std::vector<std::string> doors = doorsOutside(list);
  const RaceWinner door = co_await firstHealthyInArrival(executor(), freshProbes(doors));
  if (door) co_return hostOf(doors[*door]);
  co_return std::nullopt;
}

// ---- transports and the pin decision ----

void ApiEndpoint::configureMirrorHttpClient(const http::HttpClient& client) {
  Executor& e = executor();
  TransportPtr plain = plainTransport(e);
  const ApiEndpointContext& c = state().context;
  client.setAdapter(c.wrapTransport ? c.wrapTransport(std::move(plain)) : std::move(plain));
}

void ApiEndpoint::dropPooledConnections(const http::HttpClient& client) {
  TransportPtr old = client.adapter();
  if (!old) return;
  try {
    configureMirrorHttpClient(client);
    old->close(false);
  } catch (...) {
  }
}

bool ApiEndpoint::acceptsMirrorSubdomainCertificate(const http::PeerCertificate& certificate, const std::string& host,
                                                    int port) {
  return pinPolicy().accepts(certificate, host, port, clock().wallNow());
}

// ---- state ----

bool ApiEndpoint::selected() { return state().selected; }
int ApiEndpoint::raceFailures() { return state().backoff.failures(); }
bool ApiEndpoint::raceBlocked() { return state().backoff.blocked(clock().now()); }
std::optional<time::WallTime> ApiEndpoint::failedUntil(const std::string& base) {
  auto it = state().failedUntil.find(base);
  if (it == state().failedUntil.end()) return std::nullopt;
  return it->second;
}

}  // namespace korvel::app
