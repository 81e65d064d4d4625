/*
 * Holds the signed-in account's company data: organizations, invitations, VPN grants,
 * notifications and the service bundles drawn from policies. Triggers such as the timer, a resume,
 * a returning network or an account change end in refresh(), which shares one running load. _load
 * asks for the four lists together and then starts the policy calls without waiting for them.
 * Every load remembers the account revision it began with and stores its result only while that
 * revision still holds. The getters answer from the stored lists, and listeners are told as loads
 * start and finish.
 */
#include "app/services/business/business_state.h"

#include <algorithm>
#include <exception>

#include "app/services/business/business_errors.h"
#include "app/services/business/business_request.h"
#include "app/services/api/my_api.h"
#include "app/services/polling/api_backoff.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "lib/log/log.h"
#include "lib/text/percent_encoding.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;
using json::Json;

namespace {

constexpr const char* kTag = "BUSINESS";

time::WallTime defaultClock() {
  const toolkit::async::Executor* executor = toolkit::async::Executor::current();
  return executor ? executor->clock().wallNow() : time::SystemClock::instance().wallNow();
}

std::optional<toolkit::ui::AppLifecycleState> defaultLifecycle() {
  toolkit::ui::WidgetsBinding* binding = toolkit::ui::WidgetsBinding::current();
  if (binding == nullptr) return std::nullopt;
  return binding->lifecycleState();
}

int revisionNow() { return MyAPI::accountRevision().value(); }

// The revision object the state listens to, and its listener; MyAPI replaces the object in
// a fresh world (tests).
AccountRevision* followedRevision = nullptr;
toolkit::async::ChangeNotifier::ListenerId followedListener = 0;

const Json* member(const Json& object, const char* key) {
  // Missing, null and a non-object parent all give nullptr, so lookups can be chained with one
  // null check per step. The pointer reaches into the given object and lasts no longer than it.
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// A JSON scalar as the text the backend's ids compare as: a string as it is, a number by
// its digits; none for anything else.
std::optional<std::string> asText(const Json* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_string()) return value->get<std::string>();
  if (value->is_number_integer()) return std::to_string(value->get<long long>());
  if (value->is_number_unsigned()) return std::to_string(value->get<unsigned long long>());
  // A fraction or a boolean takes its JSON text, so 1.5 gives "1.5" and true gives "true".
  if (value->is_number() || value->is_boolean()) return value->dump();
  return std::nullopt;
}

// The object items of a list reply (a missing or null "items" is an empty list).
std::vector<Json> objectItems(const Json& reply) {
  std::vector<Json> out;
  const Json* items = member(reply, "items");
  if (items == nullptr || !items->is_array()) return out;
  for (const Json& item : *items) {
    if (item.is_object()) out.push_back(item);
  }
  return out;
}

bool dataIsObject(const Json& item) {
  const Json* data = member(item, "data");
  return data != nullptr && data->is_object();
}

// Waits for every call; fails with the failure that occurred first, else answers the
// replies in call order.
Task<std::vector<Json>> allFinished(std::vector<Future<Json>> calls) {
  struct Gather {
    std::exception_ptr first;
    std::size_t left = 0;
    toolkit::async::Completer<void> done;
  };
  auto gather = std::make_shared<Gather>();
  // Set in full before the first listener is added, so a call that has already finished cannot
  // bring it to 0 while others are still running.
  gather->left = calls.size();
  if (calls.empty()) gather->done.complete();
  for (const Future<Json>& call : calls) {
    // The earliest error is kept and the remaining calls are waited for all the same; if call 3
    // fails and then call 1, call 3's error is thrown. The callbacks share gather, which keeps it
    // alive until they have run.
    call.onComplete([gather](const Future<Json>& finished) {
      if (finished.hasError() && !gather->first) gather->first = finished.error();
      if (--gather->left == 0) gather->done.complete();
    });
  }
  const Future<void> all = gather->done.future();
  co_await all;
  if (gather->first) std::rethrow_exception(gather->first);
  std::vector<Json> replies;
  replies.reserve(calls.size());
  for (const Future<Json>& call : calls) replies.push_back(call.value());
  co_return replies;
}

Task<std::optional<Json>> policyOrNone(std::string serviceId) {
  try {
    const Future<Json> asked =
        businessRequest("/me/services/" + text::percentEncodeComponent(serviceId) + "/policy").future();
    co_return co_await asked;
  } catch (...) {
    co_return std::nullopt;  // no policy: no bundle, no error
  }
}

}  // namespace

std::function<time::WallTime()> BusinessState::clock = defaultClock;
std::function<std::optional<toolkit::ui::AppLifecycleState>()> BusinessState::lifecycle = defaultLifecycle;

BusinessState& BusinessState::instance() {
  static BusinessState* state = new BusinessState();  // never freed: listeners outlive static destruction
  // Follows the account revision of the API client in use (a fresh world makes a new one).
  AccountRevision* revision = &MyAPI::accountRevision();
  if (revision != followedRevision) {
    followedRevision = revision;
    followedListener = revision->addListener([] { BusinessState::instance()._accountChanged(); });
  }
  return *state;
}

BusinessState::BusinessState() {
  ApiBackoff::instance().resets().addListener([] { BusinessState::instance()._networkBack(); });
}

bool BusinessState::_signedIn() const { return MyAPI::accessToken.has_value(); }

bool BusinessState::_inFront() const {
  const std::optional<toolkit::ui::AppLifecycleState> state = lifecycle ? lifecycle() : std::nullopt;
  return !state || *state == toolkit::ui::AppLifecycleState::resumed;
}

// ---- operations

void BusinessState::start() {
  _started = true;
  // A second start() keeps the running timer but still asks for a load.
  if (!_timer.isActive()) {
    _timer = toolkit::async::Timer::periodic(kRefreshPeriod, [] { BusinessState::instance()._tick(); });
  }
  if (_signedIn()) _backgroundRefresh();
}

// Ends the periodic tick alone: _started stays set, so a resume, a returning network or an account
// change can still load.
void BusinessState::stop() { _timer.cancel(); }

Future<void> BusinessState::refresh() {
  if (_inFlight.valid()) return _inFlight;
  Future<void> load = _load(this).future();
  // Every load waits for its replies, so it is still running here; kept as the one in flight.
  if (!load.isReady()) _inFlight = load;
  return load;
}

Future<void> BusinessState::refreshAfterChange() { return _afterChange(this, _inFlight).future(); }

// The load in flight may have read the lists before the caller's change, so it is waited out and a
// new one made. A failed company call does not throw here, as _load keeps the failure in _error.
// Two callers waiting on the same load then share the next one.
Task<> BusinessState::_afterChange(BusinessState* self, Future<void> inFlight) {
  if (inFlight.valid()) co_await inFlight;
  const Future<void> fresh = self->refresh();
  co_await fresh;
}

Future<void> BusinessState::markReplyRead(const std::string& notificationId) {
  // Takes the id by value, as the coroutine outlives the caller's reference. When the PATCH fails,
  // the future carries that error and nothing is reloaded.
  struct Steps {
    static Task<> run(BusinessState* self, std::string id) {
      const Future<Json> patched =
          businessRequest("/me/notifications/" + text::percentEncodeComponent(id),
                          {.method = "PATCH", .data = Json{{"read", true}}})
              .future();
      co_await patched;
      const Future<void> reloaded = self->refreshAfterChange();
      co_await reloaded;
    }
  };
  return Steps::run(this, notificationId).future();
}

void BusinessState::resumed() {
  if (!_started || !_signedIn() || _unsupported) return;
  const auto threshold = hasCompany() ? kResumeWithCompany : kResumeWithoutCompany;
  if (_lastLoadedAt && clock() - *_lastLoadedAt < threshold) return;
  _backgroundRefresh();
}

void BusinessState::corporateServicesSeen(const std::vector<std::string>& serviceIds) {
  if (!_started || !_signedIn() || _unsupported) return;
  std::vector<std::string> unknown;
  for (const std::string& id : serviceIds) {
    // A service whose organization is already known needs no load, and one reported before has had
    // its load. Without the second test, a service that stays without a grant would cause a new
    // load at every report.
    if (id.empty() || organizationForService(id) || _seenCorporateServices.contains(id)) continue;
    unknown.push_back(id);
  }
  if (unknown.empty()) return;
  _seenCorporateServices.insert(unknown.begin(), unknown.end());
  _backgroundRefresh();
}

void BusinessState::_tick() {
  if (_signedIn() && hasCompany() && _inFront() && ApiBackoff::instance().allow()) _backgroundRefresh();
}

void BusinessState::_networkBack() {
  if (_started && _signedIn() && hasCompany() && _inFront()) _backgroundRefresh();
}

void BusinessState::_backgroundRefresh() {
  toolkit::async::Executor* executor = toolkit::async::Executor::current();
  if (executor == nullptr) return;
  ClientDiagnostics::background([executor] {
    // Posted, so the load does not begin in the middle of the caller's own work, such as a
    // listener or a state change. Its outcome is read from the state, so the future is ignored.
    executor->post([] { BusinessState::instance().refresh().ignore(); });
  });
}

// ---- the load

Task<> BusinessState::_load(BusinessState* self) {
  // The revision and the serial are taken before the first suspension: the one tells later whether
  // the account is still the same, the other whether another load has begun.
  const int revision = revisionNow();
  const NoticeOrigin origin = NoticeOrigin::capture();
  const int serial = ++self->_loadSerial;
  self->_loading = true;
  self->notifyListeners();

  std::exception_ptr failure;
  try {
    std::vector<Future<Json>> calls;
    // The order of the paths fixes the meaning of replies[0] to replies[3] below; all four calls
    // are started before any is awaited.
    for (const char* path : {"/organizations", "/me/invitations", "/me/vpn-grants", "/me/notifications"}) {
      calls.push_back(businessRequest(path).future());
    }
    const Future<std::vector<Json>> gathered = allFinished(std::move(calls)).future();
    const std::vector<Json> replies = co_await gathered;
    // After a change of account the replies belong to the previous one and are dropped whole,
    // without an error.
    if (revisionNow() == revision) {
      self->_lastLoadedAt = clock();
      self->_organizations = objectItems(replies[0]);
      self->_invitations = objectItems(replies[1]);
      self->_grants = objectItems(replies[2]);
      std::vector<Json> notifications = objectItems(replies[3]);
      std::erase_if(notifications, [](const Json& n) { return !dataIsObject(n); });
      self->_notifications = std::move(notifications);
      // Needs the new _grants, and is not awaited: the bundles arrive later with a notification of
      // their own.
      self->_scheduleBundles(revision);
      self->_unsupported = false;
      self->_loaded = true;
      self->_available = true;
      self->_error.reset();
      self->_errorOrigin.reset();
    }
  } catch (...) {
    failure = std::current_exception();
  }

  const bool current = revisionNow() == revision;
  if (failure && current) {
    self->_loaded = false;
    // Other failures keep the lists of the last good load, with _loaded false; an unsupported API
    // empties them and ends the polling.
    self->_unsupported = BusinessErrors::isUnsupported(failure);
    if (self->_unsupported) {
      self->_available = false;
      // Repeated loads under the same account revision do not send the event again.
      if (revision != self->_unsupportedReportedRevision) {
        self->_unsupportedReportedRevision = revision;
        Json properties{{"section", "availability"}, {"reason", "unsupported"}};
        if (const std::optional<int> status = BusinessErrors::httpStatusOf(failure)) properties["status"] = *status;
        AppActionEvents::send("business_error_shown", properties);
      }
      self->_emptyLists();
      self->_timer.cancel();
    }
    self->_error = toolkit::async::describe(failure);
    self->_errorOrigin = origin;
    self->_errorLoad = serial;
    log::info(kTag, "company state load failed: " + *self->_error);
  }
  // A load cut short by an account change still ends its loading flag when no newer load
  // took over, so a signed-out state never shows a load forever.
  const bool newerLoad = self->_loadSerial != serial && self->_loading;
  // Example: load 1 runs, the account changes, load 2 starts. When load 1 ends, the serial is 2
  // and _loading is true, so the flag and _inFlight are left to load 2. After a sign-out there is
  // no load 2, and load 1 clears both.
  if (current || !newerLoad) {
    self->_loading = false;
    self->_inFlight = {};
    self->notifyListeners();
  }
}

void BusinessState::_scheduleBundles(int accountRevision) {
  std::vector<std::string> ids;
  for (const Json& grant : _grants) {
    if (std::optional<std::string> id = grantServiceId(grant)) ids.push_back(std::move(*id));
  }
  // Sorted and without duplicates, so the key does not depend on the order of the grants: services
  // 9, 10, 9 give "10,9", as the ids sort as text.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::string key;
  for (const std::string& id : ids) key += (key.empty() ? "" : ",") + id;
  if (ids.empty()) {
    _bundles.clear();
    _bundleKey = key;
    return;
  }
  const time::WallTime now = clock();
  // The same set of services is asked for again only after kBundlesMaxAge. The time is noted when
  // the calls start, so a policy that failed is not retried before then unless the set or the
  // account changes.
  if (_bundleKey == key && _bundlesLoadedAt && now - *_bundlesLoadedAt < kBundlesMaxAge) return;
  _bundleKey = key;
  _bundlesLoadedAt = now;
  _loadBundles(this, accountRevision, std::move(ids)).future().ignore();
}

Task<> BusinessState::_loadBundles(BusinessState* self, int accountRevision, std::vector<std::string> ids) {
  std::vector<Future<std::optional<Json>>> policies;
  // All policy calls are started before the first is awaited; got keeps the order of ids, so
  // got[i] is the policy of ids[i].
  for (const std::string& id : ids) policies.push_back(policyOrNone(id).future());
  std::vector<std::optional<Json>> got;
  for (const Future<std::optional<Json>>& policy : policies) got.push_back(co_await policy);
  // The policies of a previous account must not refill the bundles that _accountChanged() has
  // cleared.
  if (revisionNow() != accountRevision) co_return;
  const std::set<std::string> granted(ids.begin(), ids.end());
  std::map<std::string, CorporateBundle> bundles;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const Json* policy = got[i] ? &*got[i] : nullptr;
    if (std::optional<CorporateBundle> bundle = bundleFromPolicy(ids[i], policy, granted)) {
      bundles[bundle->entryServiceId] = std::move(*bundle);
    }
  }
  self->_bundles = std::move(bundles);
  self->notifyListeners();
}

void BusinessState::_accountChanged() {
  _emptyLists();
  _bundles.clear();
  _bundleKey.reset();
  _bundlesLoadedAt.reset();
  _error.reset();
  _errorOrigin.reset();
  // A load still running belongs to the old account; forgetting it lets the refresh below start a
  // new one instead of joining it. _loading is not touched here, since the end of that load or of
  // the new one clears it.
  _inFlight = {};
  _lastLoadedAt.reset();
  _loaded = false;
  _unsupported = false;
  _available = false;
  _seenCorporateServices.clear();
  if (!_signedIn()) _timer.cancel();
  notifyListeners();
  if (_started && _signedIn()) _backgroundRefresh();
}

void BusinessState::_emptyLists() {
  _organizations = {};
  _invitations = {};
  _grants = {};
  _notifications = {};
}

// ---- answers

int BusinessState::unreadReplies() const {
  int unread = 0;
  for (const Json& n : _notifications) {
    const Json* data = member(n, "data");
    const Json* read = data != nullptr ? member(*data, "read") : nullptr;
    // Anything but a true "read" counts as unread: three notifications with true, false and no
    // field give 2.
    if (read == nullptr || !read->is_boolean() || !read->get<bool>()) ++unread;
  }
  return unread;
}

std::optional<std::string> BusinessState::grantServiceId(const Json& grant) {
  const Json* vpn = member(grant, "vpn");
  const Json* data = vpn != nullptr ? member(*vpn, "data") : nullptr;
  if (data == nullptr || !data->is_object()) return std::nullopt;
  return asText(member(*data, "service_id"));
}

namespace {

const Json* firstGrantFor(const std::vector<Json>& grants, const std::string& serviceId) {
  for (const Json& grant : grants) {
    // A grant without a service id gives none, which equals no text, not even an empty one. With
    // several grants for one service the first in the list decides.
    if (BusinessState::grantServiceId(grant) == serviceId) return &grant;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> BusinessState::organizationForService(const std::string& serviceId) const {
  const Json* grant = firstGrantFor(_grants, serviceId);
  return grant ? asText(member(*grant, "organization_id")) : std::nullopt;
}

std::optional<std::string> BusinessState::companyForService(const std::string& serviceId) const {
  const Json* grant = firstGrantFor(_grants, serviceId);
  return grant ? asText(member(*grant, "company_name")) : std::nullopt;
}

std::optional<std::string> BusinessState::vpnNameForService(const std::string& serviceId) const {
  const Json* grant = firstGrantFor(_grants, serviceId);
  if (grant == nullptr) return std::nullopt;
  const Json* vpn = member(*grant, "vpn");
  const Json* data = vpn != nullptr ? member(*vpn, "data") : nullptr;
  std::optional<std::string> name = data != nullptr ? asText(member(*data, "name")) : std::nullopt;
  if (name && name->empty()) return std::nullopt;
  return name;
}

std::optional<SpeedLimitValue> BusinessState::speedLimitForService(const std::string& serviceId) const {
  const Json* grant = firstGrantFor(_grants, serviceId);
  return grant ? speedLimitOfGrant(*grant) : std::nullopt;
}

std::optional<SpeedLimitValue> BusinessState::speedLimitOfGrant(const Json& grant) {
  const Json* vpn = member(grant, "vpn");
  const Json* data = vpn != nullptr ? member(*vpn, "data") : nullptr;
  // Tried in this order, the grant's own fields before those of its vpn; a field that is missing,
  // null or not readable as a limit passes the turn to the next.
  const Json* candidates[] = {member(grant, "speed_limit"), member(grant, "effective"),
                              vpn != nullptr ? member(*vpn, "speed_limit") : nullptr,
                              data != nullptr ? member(*data, "effective_speed_limit") : nullptr};
  for (const Json* candidate : candidates) {
    if (candidate == nullptr) continue;
    if (std::optional<SpeedLimitValue> limit = SpeedLimitValue::fromJson(*candidate)) return limit;
  }
  return std::nullopt;
}

std::optional<CorporateBundle> BusinessState::bundleFromPolicy(const std::string& serviceId, const Json* policy,
                                                               const std::set<std::string>& grantedIds) {
  if (policy == nullptr) return std::nullopt;
  const Json* config = member(*policy, "config");
  if (config == nullptr || !config->is_object()) return std::nullopt;
  // A policy makes a bundle solely for the service it names as its entry; asked for through
  // another service, it gives none.
  if (asText(member(*config, "entry_service_id")) != serviceId) return std::nullopt;
  // For service "10" with others 11, rule destinations 12, 10 and 11, and grants for 10, 11 and
  // 12, the members are 11 and 12: the entry itself, repeats and services without a grant are
  // passed over. Members keep the order of the policy, others first.
  std::vector<const Json*> candidates{member(*config, "others")};
  if (const Json* rules = member(*config, "rules"); rules != nullptr && rules->is_array()) {
    for (const Json& rule : *rules) {
      if (rule.is_object()) candidates.push_back(member(rule, "destination"));
    }
  }
  CorporateBundle bundle{.entryServiceId = serviceId, .name = asText(member(*policy, "name")).value_or(""), .memberServiceIds = {}};
  for (const Json* candidate : candidates) {
    const std::optional<std::string> id = asText(candidate);
    if (!id || *id == serviceId || !grantedIds.contains(*id)) continue;
    if (std::find(bundle.memberServiceIds.begin(), bundle.memberServiceIds.end(), *id) != bundle.memberServiceIds.end()) {
      continue;
    }
    bundle.memberServiceIds.push_back(*id);
  }
  if (bundle.memberServiceIds.empty()) return std::nullopt;
  return bundle;
}

// ---- test seams

void BusinessState::setPendingInvitations(std::vector<Json> items) {
  _invitations = std::move(items);
  notifyListeners();
}

void BusinessState::setCompanyNotifications(std::vector<Json> items) {
  // The same filter as in _load, so that both ways of filling the list leave out entries without a
  // data object.
  std::erase_if(items, [](const Json& n) { return !dataIsObject(n); });
  _notifications = std::move(items);
  notifyListeners();
}

void BusinessState::setOrganizations(std::vector<Json> items) {
  _organizations = std::move(items);
  notifyListeners();
}

void BusinessState::setGrants(std::vector<Json> items) {
  _grants = std::move(items);
  notifyListeners();
}

void BusinessState::replaceCorporateBundles(std::map<std::string, CorporateBundle> bundles) {
  _bundles = std::move(bundles);
  notifyListeners();
}

void BusinessState::reset() {
  // The next use follows the revision object then in use (a new one may sit at the old
  // one's address); a listener on the present one goes.
  if (followedRevision == &MyAPI::accountRevision()) followedRevision->removeListener(followedListener);
  followedRevision = nullptr;
  _timer.cancel();
  _timer = {};
  _emptyLists();
  _bundles.clear();
  _bundleKey.reset();
  _bundlesLoadedAt.reset();
  // With _started false, the ApiBackoff listener, which stays in place, starts no load until
  // start() is called again.
  _loaded = _unsupported = _available = _loading = _started = false;
  _unsupportedReportedRevision = -1;
  _error.reset();
  _errorOrigin.reset();
  _loadSerial = _errorLoad = 0;
  _inFlight = {};
  _lastLoadedAt.reset();
  _seenCorporateServices.clear();
  clock = defaultClock;
  lifecycle = defaultLifecycle;
}

}  // namespace korvel::app
