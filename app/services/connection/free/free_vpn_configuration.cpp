// The account's free configuration: saving it (or, with split tunnelling per device only,
// its rules on this device alone), deleting it, and what a save leaves for the free page
// (the cities and revision the backend really saved, the base revision of the next save).

#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/connection/free/free_vpn_state.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"
#include "app/services/free_tier/free_vpn_request.h"
#include "app/services/preferences/preferences.h"
#include "app/services/split_exits/local_split_storage.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

using free_vpn_detail::state;
using toolkit::async::Future;
using toolkit::async::Task;
using SaveResult = FreeVpnConnection::SaveResult;

// The action and methods as texts of their own: a literal turned into a temporary inside a
// co_await trips the compiler.
const std::string kConfig = "config";
const std::string kPut = "PUT";
const std::string kDelete = "DELETE";
constexpr const char* kSuperseded = "account_superseded";

// An absent callback means the caller sets no condition of its own, so it counts as holding.
bool holds(const std::function<bool()>& isCurrent) { return !isCurrent || isCurrent(); }

// Giving way is reported as an error with a reason of its own, which makes saveConfiguration
// answer false and lets a caller of _save tell it from a backend refusal.
SaveResult superseded() {
  return SaveResult{FreeVpnError{.reason = kSuperseded, .message = "", .retryAfterSeconds = {}}, std::nullopt};
}

// Saves in one of two ways, to local storage or by a request to the backend, and checks that the
// caller is still current before each and again when the reply is in. Only a successful request
// updates lastSaved.
Task<SaveResult> saveTask(std::vector<std::int64_t> cityIds, FreeDomesticPolicy policy,
                          std::vector<json::Json> splitRules, AccountRequestScope scope,
                          std::function<bool()> isCurrent) {
  if (!scope.isCurrent() || !holds(isCurrent)) co_return superseded();
  const std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  // On this branch the cities and the policy are not used, no request is made and the base
  // revisions stay untouched. The empty SaveResult carries no error, so it counts as a success.
  if (isSplitTunnelPerDeviceOnly(*prefs, scope.owner())) {
    // The rules stay on this device; the account's configuration is left as it is.
    const Future<void> written = writeLocalFreeSplitRules(prefs, std::move(splitRules), scope.owner());
    co_await written;
    co_return SaveResult{};
  }
  // Being signed in is demanded only from here on, since the local branch above makes no request.
  const std::function<bool()> current = [scope, isCurrent] {
    return scope.isCurrent() && MyAPI::auth() && holds(isCurrent);
  };
  if (!current()) co_return superseded();

  free_vpn_detail::State& s = state();
  // The pending revision serves one save: it is taken out here whether or not the request
  // succeeds. The check just above comes first, so a save that has already given way leaves it for
  // the next one.
  std::optional<std::string> base = std::exchange(s.pendingBaseRevision, std::nullopt);
  // The last saved revision is only a fallback and must belong to the current owner, or one
  // account's revision would be sent for another. With "r7" pending and "r6" last saved, "r7" is
  // sent.
  if (!base && s.lastSaved && s.lastSaved->owner == my_vpn::tokenOwnerNow()) base = s.lastSaved->configRevision;
  // The body copies cityIds because the list is needed again after the reply, as the fallback for
  // _noteSaved.
  FreeVpnRequestArgs request{.method = kPut,
                             .query = {},
                             .body = json::Json{{"city_ids", json::Json(cityIds)},
                                                {"domestic_country_code", policy.countryCode},
                                                {"split_rules", json::Json(splitRules)}}};
  // Without a usable base the parameter is left out altogether instead of being sent empty.
  if (base && !base->empty()) request.query.emplace_back("base_revision", *base);
  const Task<DataOrFailure<json::Json>> saving = freeVpnRequest(kConfig, scope, current, std::move(request));
  const DataOrFailure<json::Json> reply = co_await saving;
  // This must come before _noteSaved, which stamps the record with whoever is signed in at that
  // moment; a late reply for an earlier account would otherwise be filed under the new one.
  if (!current()) co_return superseded();
  if (reply.isSuccess()) {
    FreeVpnConnection::_noteSaved(*reply.data(), cityIds);
    co_return SaveResult{std::nullopt, FreeVpnConnection::serverDomesticPolicy(*reply.data(), policy.countryCode)};
  }
  // On "free_config_changed" the remembered cities and revision go together, so the next save
  // cannot fall back on the outdated revision. Other errors leave them in place.
  FreeVpnError error = freeErrorOf(reply);
  // The configuration changed elsewhere: the free page adopts the backend's instead.
  if (error.reason == "free_config_changed") state().lastSaved.reset();
  co_return SaveResult{std::move(error), std::nullopt};
}

Task<bool> saveConfigurationTask(std::vector<std::int64_t> cityIds, FreeDomesticPolicy policy,
                                 std::vector<json::Json> splitRules, AccountRequestScope scope,
                                 std::function<bool()> isCurrent) {
  const Future<SaveResult> saving =
      FreeVpnConnection::_save(std::move(cityIds), std::move(policy), std::move(splitRules), scope, isCurrent);
  const SaveResult saved = co_await saving;
  // Asks the caller's condition once more after the await, so a save that succeeded for a caller
  // no longer interested still answers false.
  co_return !saved.error && holds(isCurrent);
}

// The order is: drop the cached snapshot, end a running free session, then send the request. The
// snapshot is dropped even if the deletion later fails.
Task<bool> deleteTask(AccountRequestScope scope, std::function<bool()> isCurrent) {
  const std::function<bool()> current = [scope, isCurrent] {
    return scope.isCurrent() && MyAPI::auth() && holds(isCurrent);
  };
  if (!current()) co_return false;
  state().recentSaved.reset();
  // A reference into live state, read only before the await below, since release may change it.
  const std::optional<std::string>& active = MyVPN::state().activeServiceId;
  if (active && active->starts_with("free:")) {
    // A session of a configuration that is gone is ended first.
    const Future<bool> releasing = FreeVpnConnection::release();
    (void)co_await releasing;
    // The answer of release is ignored and deletion goes on regardless, but the wait may have
    // outlasted the account or the caller, so that is checked again.
    if (!current()) co_return false;
  }
  FreeVpnRequestArgs request{.method = kDelete, .query = {}, .body = std::nullopt};
  const Task<DataOrFailure<json::Json>> deleting = freeVpnRequest(kConfig, scope, current, std::move(request));
  const DataOrFailure<json::Json> reply = co_await deleting;
  co_return current() && reply.isSuccess();
}

std::optional<std::string> nonEmptyText(const json::Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  // The type test has to precede get_ref, which is valid only for a string value. Missing,
  // non-string and empty values are all treated alike as no text.
  if (it == object.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
  return it->get<std::string>();
}

// The reply's "city_ids" when a non-empty list of integers.
std::optional<std::vector<std::int64_t>> replyCityIds(const json::Json& data) {
  if (!data.is_object()) return std::nullopt;
  auto it = data.find("city_ids");
  if (it == data.end() || !it->is_array() || it->empty()) return std::nullopt;
  std::vector<std::int64_t> ids;
  for (const json::Json& id : *it) {
    // One bad element discards the list instead of shortening it: for [3, "21"] the answer is
    // none, and _noteSaved then keeps the cities that were requested.
    if (!id.is_number_integer()) return std::nullopt;
    ids.push_back(id.get<std::int64_t>());
  }
  return ids;
}

}  // namespace

// Gives the full result, with the error and the server's policy, where saveConfiguration reduces
// the same work to a yes or no.
Future<FreeVpnConnection::SaveResult> FreeVpnConnection::_save(std::vector<std::int64_t> cityIds,
                                                               FreeDomesticPolicy policy,
                                                               std::vector<json::Json> splitRules,
                                                               AccountRequestScope scope,
                                                               std::function<bool()> isCurrent) {
  return saveTask(std::move(cityIds), std::move(policy), std::move(splitRules), std::move(scope),
                  std::move(isCurrent))
      .future();
}

Future<bool> FreeVpnConnection::saveConfiguration(std::vector<std::int64_t> cityIds, FreeDomesticPolicy policy,
                                                  std::vector<json::Json> splitRules, AccountRequestScope scope,
                                                  std::function<bool()> isCurrent) {
  return saveConfigurationTask(std::move(cityIds), std::move(policy), std::move(splitRules), std::move(scope),
                               std::move(isCurrent))
      .future();
}

Future<bool> FreeVpnConnection::deleteConfiguration(AccountRequestScope scope, std::function<bool()> isCurrent) {
  return deleteTask(std::move(scope), std::move(isCurrent)).future();
}

// Prefers the cities in the reply to those requested, since the backend may have stored others. A
// reply without a revision records none, so a following save has no base unless one is pending.
// The caller must have checked that the account is still current.
void FreeVpnConnection::_noteSaved(const json::Json& data, const std::vector<std::int64_t>& cityIds) {
  free_vpn_detail::State& s = state();
  s.recentSaved.reset();
  s.lastSaved = LastSaved{replyCityIds(data).value_or(cityIds), my_vpn::tokenOwnerNow(),
                          nonEmptyText(data, "config_revision")};
}

std::optional<std::pair<std::vector<std::int64_t>, std::optional<std::string>>> FreeVpnConnection::takeLastSaved() {
  // The record is emptied even when it belongs to another owner and none is returned, so it can be
  // taken once at most. After that a save no longer finds its revision here and depends on
  // setPendingBaseRevision.
  std::optional<LastSaved> taken = std::exchange(state().lastSaved, std::nullopt);
  if (!taken || taken->owner != my_vpn::tokenOwnerNow()) return std::nullopt;
  return std::pair{std::move(taken->cityIds), std::move(taken->configRevision)};
}

// Replaces any revision still waiting; passing none clears it.
void FreeVpnConnection::setPendingBaseRevision(std::optional<std::string> revision) {
  state().pendingBaseRevision = std::move(revision);
}

// Refers to the live value, which the next save empties, so copy it if it has to survive an await.
const std::optional<std::string>& FreeVpnConnection::pendingBaseRevision() { return state().pendingBaseRevision; }

bool FreeVpnConnection::busy() { return state().busy; }

std::optional<FreeDomesticPolicy> FreeVpnConnection::serverDomesticPolicy(const json::Json& data,
                                                                        const std::string& countryCode) {
  if (!data.is_object()) return std::nullopt;
  auto profile = data.find("domestic_profile");
  if (profile == data.end() || !profile->is_object()) return std::nullopt;
  // Only a country code that is present and different rejects the profile; a missing or non-string
  // code is accepted and read as the requested country.
  if (auto code = profile->find("country_code"); code != profile->end() && code->is_string() &&
                                                  code->get_ref<const std::string&>() != countryCode) {
    return std::nullopt;
  }
  // An absent member becomes a null value, leaving it to FreeDomesticPolicy::fromJson to decide
  // what to make of it.
  const auto member = [&](const char* key) {
    auto it = profile->find(key);
    return it != profile->end() ? *it : json::Json();
  };
  // The reply and the model use different keys: "rules_version" is passed on as "version" and
  // "domains" as "direct_domains".
  return FreeDomesticPolicy::fromJson(
      json::Json{{"version", member("rules_version")}, {"country_code", countryCode}, {"direct_domains", member("domains")}});
}

}  // namespace korvel::app
