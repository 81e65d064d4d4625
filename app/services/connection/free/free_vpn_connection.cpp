// The free connection's allocations: the saved configuration's (configuration, capabilities
// and identity together, the kept allocation while the backend is out of reach) and a plain
// one (status, then a new session or a refresh, the profile verified and matched against the
// request). The process-wide records live here too.

#include "app/services/connection/free/free_vpn_connection.h"

#include <exception>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/connection/free/free_vpn_state.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/free_tier/free_vpn_request.h"
#include "app/services/preferences/preferences.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/split_exits/local_split_storage.h"
#include "lib/json/writer.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace free_vpn_detail {

// The object is made on the first call and stays at one address. reset() assigns over it instead
// of replacing it, so a State& taken before a wait is still valid after it, though its contents
// may have changed.
State& state() {
  static auto* s = new State;  // process-wide, never freed
  return *s;
}

}  // namespace free_vpn_detail

namespace {

using free_vpn_detail::Flight;
using free_vpn_detail::RecentSaved;
using free_vpn_detail::RouteOverride;
using free_vpn_detail::State;
using free_vpn_detail::state;
using free_vpn_detail::TakeoverRequest;
using toolkit::async::Future;
using toolkit::async::Task;
using Result = FreeAllocationResult;

// The actions as texts of their own: a literal turned into a temporary inside a co_await
// trips the compiler.
const std::string kStatus = "status";
const std::string kSession = "session";
const std::string kRefresh = "refresh";
const std::string kConfig = "config";
const std::string kCapabilities = "capabilities";
const std::string kDelete = "DELETE";

// Read afresh at each call, so a record stamped with an owner is compared with whoever holds the
// token at that moment.
std::string currentOwner() { return my_vpn::tokenOwnerNow(); }

time::WallTime now() { return my_vpn::wallNow(); }

Result failed(std::string reason, std::string message = "") {
  return Result{FreeVpnError{.reason = std::move(reason), .message = std::move(message), .retryAfterSeconds = {}},
                nullptr};
}

// A missing key, a value that is not text and a parent that is not an object all read as "", so
// callers need only judge the text itself.
std::string textOf(const json::Json& object, const char* key) {
  if (!object.is_object()) return "";
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Split rules of the saved configuration: a list of objects (each copied); null or absent
// reads as none.
std::optional<std::vector<json::Json>> splitRulesOf(const json::Json& configuration) {
  auto it = configuration.find("split_rules");
  if (it == configuration.end() || it->is_null()) return std::vector<json::Json>{};
  if (!it->is_array()) return std::nullopt;
  std::vector<json::Json> rules;
  for (const json::Json& rule : *it) {
    // One malformed entry refuses the whole list. Skipping it would start a tunnel with fewer
    // rules than the account saved.
    if (!rule.is_object()) return std::nullopt;
    rules.push_back(rule);
  }
  return rules;
}

json::Json endBody(const std::string& sessionId) { return json::Json{{"session_id", sessionId}}; }

// Carries neither cities nor rules, so a refresh cannot change what the session was allocated for;
// a different request needs sessionBody.
json::Json refreshBody(const std::string& sessionId, const FreePreparedIdentity& identity) {
  return json::Json{{"session_id", sessionId}, {"key_id", identity.keyId}, {"public_key", identity.publicKey}};
}

json::Json sessionBody(const std::vector<std::int64_t>& cityIds, const FreeDomesticPolicy& policy,
                       const FreePreparedIdentity& identity, const std::vector<json::Json>& splitRules, bool takeover) {
  json::Json body{{"city_ids", json::Json(cityIds)},
                  {"domestic_country_code", policy.countryCode},
                  {"key_id", identity.keyId},
                  {"public_key", identity.publicKey},
                  {"split_rules", json::Json(splitRules)}};
  // The key is left out, not sent as false, when no takeover is asked.
  if (takeover) body["takeover"] = true;
  return body;
}

// Ends a session whose profile was refused, unless the controller runs exactly that free
// service; the answer is not awaited for the caller's result, and its failure is ignored.
Task<> endRefusedSession(std::string sessionId, AccountRequestScope scope, std::function<bool()> current) {
  // freeService names a service "free:" plus the session id, so this comparison finds out whether
  // the refused session is the one the running tunnel depends on.
  if (!current() || MyVPN::state().activeServiceId == "free:" + sessionId) co_return;
  FreeVpnRequestArgs end{.method = kDelete, .query = {}, .body = endBody(sessionId)};
  // The caller does wait until this request completes before it returns its own error; it is the
  // reply's content that is dropped.
  DataOrFailure<json::Json> ended = co_await freeVpnRequest(kSession, scope, current, std::move(end));
  (void)ended;
}

// Runs in four stages: identity and status, the choice between a new session and a refresh, the
// request, then the check of the returned profile. A Result with neither part means the run was
// abandoned, which callers must keep apart from an error.
Task<Result> allocate(std::vector<std::int64_t> cityIds, FreeDomesticPolicy policy, std::vector<json::Json> splitRules,
                      std::function<bool()> isCurrent, bool takeover, FreeVpnConnection::AllocateOptions options) {
  // An empty isCurrent counts as a test that holds, here and in the combined test below.
  if (isCurrent && !isCurrent()) co_return Result{};
  if (!MyAPI::auth()) co_return failed("free_sign_in_required");
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const std::function<bool()> current = [scope, isCurrent] {
    return scope.isCurrent() && MyAPI::auth() && (!isCurrent || isCurrent());
  };

  // The identity and, unless this is a takeover, the session status, together.
  std::optional<Future<DataOrFailure<json::Json>>> status;
  FreePreparedIdentity identity;
  if (options.preparedIdentity) {
    identity = *options.preparedIdentity;
  } else {
    // Started before the status request and awaited after it, so neither delays the other.
    Future<DraxoIdentity> loading =
        DraxoIdentityStore::load(scope.owner(), {.adoptLegacy = false, .corporateScope = {}, .isCurrent = current});
    if (!takeover) status = freeVpnRequest(kStatus, scope, current);
    std::exception_ptr loadFailed;
    try {
      co_await loading;
    } catch (...) {
      loadFailed = std::current_exception();
    }
    if (loadFailed) {
      // The load's failure ends this run while the status request may still be open, and no one
      // will await it any more.
      if (status) status->ignore();
      std::rethrow_exception(loadFailed);
    }
    // A reference into the future's own value, so the wipe below clears the seed where it is
    // stored and not in a copy.
    const DraxoIdentity& loaded = loading.value();
    // Just the key id and the public key are taken out. The seed is wiped whether or not the run
    // is still current.
    if (current()) identity = {loaded.keyId, loaded.publicKey};
    loaded.wipeSeed();
  }

  std::string action = "session";
  std::optional<std::string> refreshedId;
  if (!takeover) {
    // Not started yet only when the identity came prepared, since the branch that loads one starts
    // the status request itself.
    if (!status) status = freeVpnRequest(kStatus, scope, current);
    const DataOrFailure<json::Json> read = co_await *status;
    if (!current()) co_return Result{};
    if (!read.isSuccess()) co_return Result{freeErrorOf(read), nullptr};
    const FreeVpnConnection::Decision decision =
        FreeVpnConnection::allocationDecision(*read.data(), cityIds, policy.countryCode, splitRules, now());
    action = decision.action;
    refreshedId = decision.sessionId;
  }
  // A takeover skips the status block and its test, so this is its first check after the identity
  // load.
  if (!current()) co_return Result{};
  if (action == "busy") co_return failed("free_unavailable");

  DataOrFailure<json::Json> reply;
  if (action == "refresh") {
    // The dereference relies on allocationDecision giving a session id together with "refresh".
    FreeVpnRequestArgs request{.method = {}, .query = {}, .body = refreshBody(*refreshedId, identity)};
    reply = co_await freeVpnRequest(kRefresh, scope, current, std::move(request));
  } else {
    FreeVpnRequestArgs request{
        .method = {}, .query = {}, .body = sessionBody(cityIds, policy, identity, splitRules, takeover)};
    reply = co_await freeVpnRequest(kSession, scope, current, std::move(request));
  }
  if (!current()) co_return Result{};
  if (action == "refresh" && !reply.isSuccess() && freeErrorOf(reply).reason == "free_unavailable") {
    // The session to refresh is gone: one new session instead, never a takeover.
    action = "session";
    // Must be cleared: the check on the reply demands the refreshed id while one is set, so a new
    // session, which has another id, would be refused. Setting the action to "session" also makes
    // a refused profile end that new session.
    refreshedId.reset();
    FreeVpnRequestArgs request{
        .method = {}, .query = {}, .body = sessionBody(cityIds, policy, identity, splitRules, false)};
    reply = co_await freeVpnRequest(kSession, scope, current, std::move(request));
    if (!current()) co_return Result{};
  }
  if (!reply.isSuccess()) co_return Result{freeErrorOf(reply), nullptr};

  const json::Json& data = *reply.data();
  // A reply that is not an object contains no key, so both parts stay null and the check below
  // refuses it.
  const json::Json session = data.contains("session") ? data["session"] : json::Json();
  const json::Json profile = data.contains("profile") ? data["profile"] : json::Json();
  const std::string sessionId = textOf(session, "session_id");
  // The id becomes part of the service id, so its form is checked first. A refresh must also
  // answer with the very session it named: asking for one id and receiving another is refused.
  if (!session.is_object() || !profile.is_object() || !FreeVpnConnection::_sessionId(sessionId) ||
      (refreshedId && sessionId != *refreshedId)) {
    co_return failed("free_unavailable");
  }
  // Decides who cleans up: a session opened by this run is ended when its profile is refused,
  // while a refreshed one existed before and is left as it is.
  const bool newSession = action == "session";

  // This one text is both verified and given to freeService, so the service carries exactly what
  // was checked. Writing the JSON again later could give different text.
  const std::string envelope = json::writeCompact(profile, json::Utf8Policy::ReplaceInvalid).value();
  json::Json payload;
  bool verified = true;
  try {
    payload = co_await DraxoVPNProtocol::verifyEnvelope(envelope);
  } catch (...) {
    // Recorded in a flag because co_await is not allowed inside a catch block, and ending the
    // refused session has to wait.
    verified = false;
    log::debug("FREE", "profile refused: " + toolkit::async::describe(std::current_exception()));
  }
  if (!verified) {
    if (newSession) co_await endRefusedSession(sessionId, scope, current);
    co_return failed("free_unavailable");
  }
  if (!current()) co_return Result{};

  // The backend may allocate other cities than were asked for. The profile is therefore compared
  // with the resolved cities: if {3, 21} was requested and {5, 21} resolved, it has to match {5,
  // 21}, and those cities are then recorded.
  const std::vector<std::int64_t> allocated = FreeVpnConnection::resolveAllocatedCityIds(session, payload, cityIds);
  if (FreeVpnConnection::validProfile(payload, sessionId, policy, allocated, options.expectedRateMbps)) {
    if (allocated != cityIds) FreeVpnConnection::_noteAllocatedCities(session, allocated);
    co_return Result{std::nullopt, FreeVpnConnection::freeService(sessionId, envelope, policy)};
  }
  if (newSession) co_await endRefusedSession(sessionId, scope, current);
  co_return failed("free_domestic_profile_mismatch");
}

Task<Result> allocateSaved(std::function<bool()> isCurrent) {
  State& s = state();
  s.lastError.reset();
  // Taken before the first test, so a takeover request is used up even if this run ends at once
  // and cannot carry over to a later allocation.
  const bool takeover = FreeVpnConnection::_consumeTakeover();
  if (!isCurrent()) co_return Result{};
  if (!MyAPI::auth()) {
    s.lastError = failed("free_sign_in_required").error;
    co_return Result{s.lastError, nullptr};
  }
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const std::string owner = scope.owner();
  // isCurrent is called without a check for an empty function; allocateSavedDetailed passes its
  // own lambda, so it is set.
  const std::function<bool()> current = [scope, isCurrent] {
    return scope.isCurrent() && MyAPI::auth() && isCurrent();
  };
  // Results that carry an error go through here to reach lastError(). Abandoned runs return
  // directly and leave the error cleared above.
  auto fail = [&s](Result result) {
    s.lastError = result.error;
    return result;
  };

  // All three calls start before the first wait, so they run side by side.
  Future<DataOrFailure<json::Json>> configCall = freeVpnRequest(kConfig, scope, current);
  Future<DataOrFailure<json::Json>> capsCall = freeVpnRequest(kCapabilities, scope, current);
  Future<DraxoIdentity> identityLoad =
      DraxoIdentityStore::load(owner, {.adoptLegacy = false, .corporateScope = {}, .isCurrent = current});
  std::exception_ptr jointFailure;
  try {
    co_await configCall;
    co_await capsCall;
  } catch (...) {
    jointFailure = std::current_exception();
  }
  if (jointFailure) {
    // The identity load may still be running when the other two fail. Leaving without this
    // callback would let a seed that arrives later stay in memory.
    identityLoad.onComplete([](const Future<DraxoIdentity>& f) {
      if (!f.hasError()) f.value().wipeSeed();
    });
    std::rethrow_exception(jointFailure);
  }
  co_await identityLoad;  // its failure goes to the caller; the seed of a success is wiped below
  const DraxoIdentity& loaded = identityLoad.value();
  std::optional<FreePreparedIdentity> prepared;
  // The two public parts are copied out before the wipe, and the later allocation reuses them, so
  // the seed is not loaded a second time.
  if (current()) prepared = FreePreparedIdentity{loaded.keyId, loaded.publicKey};
  loaded.wipeSeed();
  if (!current()) co_return Result{};

  const DataOrFailure<json::Json>& config = configCall.value();
  const DataOrFailure<json::Json>& caps = capsCall.value();
  // An outage of either call is enough. If the configuration arrives but the capabilities call
  // cannot reach the backend, the kept allocation is still tried; when there is none, the ordinary
  // errors below apply.
  if ((!config.isSuccess() && FreeVpnConnection::apiOutage(config)) ||
      (!caps.isSuccess() && FreeVpnConnection::apiOutage(caps))) {
    ActiveServicePtr kept = co_await FreeVpnConnection::keptAllocation(current);
    if (!current()) co_return Result{};
    if (kept) co_return Result{std::nullopt, kept};
  }
  if (!config.isSuccess()) co_return fail(Result{freeErrorOf(config), nullptr});
  const json::Json& saved = *config.data();
  if (!saved.is_object() || saved.empty()) co_return fail(failed("free_validation"));
  if (!caps.isSuccess()) co_return fail(Result{freeErrorOf(caps), nullptr});
  const FreeVpnCapabilities capabilities = FreeVpnCapabilities::fromJson(*caps.data());
  if (!capabilities.ready()) {
    co_return fail(failed(capabilities.blockedReason.empty() ? "free_unavailable" : capabilities.blockedReason));
  }
  // Stored before the cities, policy and rules are checked, so recentSavedSnapshot() can show a
  // configuration that this run then refuses.
  s.recentSaved = RecentSaved{capabilities, saved, now(), owner};

  const std::optional<std::vector<std::int64_t>> savedIds =
      saved.contains("city_ids") ? FreeVpnConnection::parseValidIds(saved["city_ids"]) : std::nullopt;
  if (!savedIds) co_return fail(failed("free_validation"));
  const std::optional<FreeDomesticPolicy> policy = capabilities.policyFor(textOf(saved, "domestic_country_code"));
  if (!policy) co_return fail(failed("free_domestic_policy_missing"));
  std::optional<std::vector<json::Json>> rules = splitRulesOf(saved);
  if (!rules) co_return fail(failed("free_validation"));

  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  if (!current()) co_return Result{};
  if (isSplitTunnelPerDeviceOnly(*prefs, owner)) {
    // The rules on this device replace the account's. When none can be read locally, the saved
    // ones stay in force.
    if (std::optional<std::vector<json::Json>> local = readLocalFreeSplitRules(*prefs, owner)) rules = std::move(local);
  }
  // Taken this late, an override survives a run that failed or was abandoned earlier and applies
  // to the next one, unlike the takeover request. Without a fitting override the saved cities are
  // used.
  const std::vector<std::int64_t> cityIds = FreeVpnConnection::_consumeRouteOverride(*savedIds).value_or(*savedIds);
  // 0 stands for no known limit and turns off the speed comparison in validProfile.
  const std::int64_t rate = capabilities.limits ? capabilities.limits->rateMbps : 0;

  // Built apart: a braced temporary inside a co_await is destroyed twice by this compiler.
  FreeVpnConnection::AllocateOptions options{.expectedRateMbps = rate, .preparedIdentity = prepared};
  Future<Result> allocating =
      FreeVpnConnection::_allocate(cityIds, *policy, std::move(*rules), current, takeover, std::move(options));
  Result result = co_await allocating;
  if (result.error) s.lastError = result.error;
  // Runs on its own, so writing the kept copy neither delays nor fails the connect. The test keeps
  // it from being written for an account that is no longer current.
  if (result.service && current()) FreeVpnConnection::_keepAllocation(result.service, owner).ignore();
  co_return result;
}

// One caller's share of a flight: the flight's answer while its own test still holds.
Task<Result> joinFlight(std::shared_ptr<Flight> flight, std::function<bool()> isCurrent) {
  // The shared pointer held by this coroutine keeps the flight alive while the caller waits, even
  // after the process-wide record has dropped it.
  Result result = co_await flight->result;
  if (isCurrent && !isCurrent()) co_return Result{};
  co_return result;
}

}  // namespace

void FreeVpnConnection::reset() {
  State& s = state();
  s = State{};
}

Future<FreeAllocationResult> FreeVpnConnection::allocateSavedDetailed(std::function<bool()> isCurrent) {
  State& s = state();
  // A flight begun under an earlier account scope is replaced, not joined, so a caller cannot
  // receive another account's allocation.
  if (!s.flight || !s.flight->scope.isCurrent()) {
    auto flight = std::make_shared<Flight>(captureAccountRequestScope(MyApiAccountClient::instance()));
    s.flight = flight;
    // Added before allocateSaved is called, because that run asks the flight's tests and would
    // otherwise find none.
    flight->tests.push_back(isCurrent);
    // The flight owns the future of the run, and the run holds this test. A strong pointer here
    // would close a cycle and keep the flight alive.
    std::weak_ptr<Flight> weak = flight;
    flight->result = allocateSaved([weak] {
      std::shared_ptr<Flight> f = weak.lock();
      return f != nullptr && f->anyCurrent();
    });
    // Clears the record only if it still holds this flight, so an old flight that ends late does
    // not remove the newer one that replaced it.
    flight->result.onComplete([weak](const Future<Result>&) {
      if (state().flight == weak.lock()) state().flight.reset();
    });
  } else {
    // The run already under way asks this test too, so it can go on for this caller after the
    // first one has given way.
    s.flight->tests.push_back(isCurrent);
  }
  return joinFlight(s.flight, std::move(isCurrent));
}

Future<FreeAllocationResult> FreeVpnConnection::_allocate(std::vector<std::int64_t> cityIds, FreeDomesticPolicy policy,
                                                          std::vector<json::Json> splitRules,
                                                          std::function<bool()> isCurrent, bool takeover,
                                                          AllocateOptions options) {
  return allocate(std::move(cityIds), std::move(policy), std::move(splitRules), std::move(isCurrent), takeover,
                  std::move(options));
}

void FreeVpnConnection::requestTakeoverOnNextAllocate() { state().takeover = TakeoverRequest{true, currentOwner()}; }

void FreeVpnConnection::useRouteOnNextAllocate(std::vector<std::int64_t> cityIds, std::int64_t exitCityId) {
  state().route = RouteOverride{currentOwner(), std::move(cityIds), exitCityId};
}

void FreeVpnConnection::clearRouteOverride() { state().route.reset(); }

bool FreeVpnConnection::_consumeTakeover() {
  // The exchange empties the record whatever the answer, so a request made under another owner is
  // discarded and not kept for that owner's return.
  std::optional<TakeoverRequest> request = std::exchange(state().takeover, std::nullopt);
  return request && request->take && request->owner == currentOwner();
}

// The override may change the entry city but not the exit. With saved {3, 21} or {21}, an override
// {5, 21} with exit 21 is used; with saved {3, 8} it is refused, as the last city differs.
std::optional<std::vector<std::int64_t>> FreeVpnConnection::_consumeRouteOverride(
    const std::vector<std::int64_t>& savedCityIds) {
  std::optional<RouteOverride> route = std::exchange(state().route, std::nullopt);
  if (!route || route->owner != currentOwner()) return std::nullopt;
  // The empty test comes first because back() on an empty vector is undefined.
  if (savedCityIds.empty() || savedCityIds.size() > 2 || savedCityIds.back() != route->exitCityId) return std::nullopt;
  if (route->cityIds.size() != 2 || route->cityIds.back() != route->exitCityId) return std::nullopt;
  return route->cityIds;
}

std::optional<std::pair<FreeVpnCapabilities, json::Json>> FreeVpnConnection::recentSavedSnapshot() {
  const std::optional<RecentSaved>& recent = state().recentSaved;
  if (!recent || recent->owner != currentOwner()) return std::nullopt;
  const time::Duration age = now() - recent->readAt;
  // An age of exactly 60 s still counts; anything above it gives none.
  if (age > kRecentSavedWindow) return std::nullopt;
  return std::pair{recent->capabilities, recent->configuration};
}

// A reference to the live record: the next saved allocation clears or overwrites it, so copy it
// before waiting.
const std::optional<FreeVpnError>& FreeVpnConnection::lastError() { return state().lastError; }

const std::optional<FreeVpnConnection::LastSaved>& FreeVpnConnection::lastSaved() { return state().lastSaved; }

void FreeVpnConnection::_noteAllocatedCities(const json::Json& session, const std::vector<std::int64_t>& cityIds) {
  State& s = state();
  const std::string owner = currentOwner();
  auto nonEmpty = [](const json::Json& object, const char* key) -> std::optional<std::string> {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
    return it->get<std::string>();
  };
  std::optional<std::string> revision = nonEmpty(session, "config_revision");
  if (!revision && session.is_object() && session.contains("config")) {
    revision = nonEmpty(session["config"], "config_revision");
  }
  // When the reply names no revision, the one already known for the same owner is carried over, so
  // noting new cities does not lose it.
  if (!revision && s.lastSaved && s.lastSaved->owner == owner) revision = s.lastSaved->configRevision;
  // The two readings above already exclude empty text, so this concerns a carried-over revision.
  if (revision && revision->empty()) revision.reset();
  s.lastSaved = LastSaved{cityIds, owner, revision};
  // Keeps the snapshot in step with the cities really allocated. Its read time is untouched, so
  // the 60 s window is not extended.
  if (s.recentSaved && s.recentSaved->owner == owner) s.recentSaved->configuration["city_ids"] = json::Json(cityIds);
}

}  // namespace korvel::app
