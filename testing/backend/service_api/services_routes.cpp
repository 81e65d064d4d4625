/*
 * Answers the service reads by combining two separately locked stores: the account state, and this
 * module's own configurations, suspended list and summary flag. Each branch copies what it needs
 * under one lock and releases it before taking the other, so the two are not nested here and no
 * lock order has to be kept. An account other than the test account is sorted out first and sees
 * no services.
 */
#include "testing/backend/service_api/services_routes.h"

#include <filesystem>
#include <utility>

#include "lib/json/members.h"
#include "testing/backend/core/fixture_file.h"

namespace korvel::testing::backend {

ServicesRoutes::ServicesRoutes(const BackendSettings& settings, CallerLookup callerOf)
    : _testAccount(settings.testAccountClientId),
      _callerOf(std::move(callerOf)),
      _configurations(settings.fixturesDir),
      _suspended(readFixtureList(settings, "services_suspended.json")) {}

// Takes the state's lock itself, and that mutex is not recursive, so callers must not hold it yet.
// An empty caller, meaning an unknown bearer, counts as the test account.
bool ServicesRoutes::isNewcomer(const ReceivedRequest& request, ServiceApiState& state) {
  auto lock = lockState(state);
  const std::string caller = _callerOf(request, state, lock);
  return !caller.empty() && caller != _testAccount;
}

void ServicesRoutes::setSummaryPartial(std::optional<bool> partial) {
  std::lock_guard lock(_mutex);
  _summaryPartial = partial;
}

void ServicesRoutes::setSuspended(json::Json list) {
  std::lock_guard lock(_mutex);
  _suspended = std::move(list);
}

json::Json ServicesRoutes::suspended() const {
  std::lock_guard lock(_mutex);
  return _suspended;
}

std::optional<json::Json> ServicesRoutes::suspendedService(const std::string& id) const {
  std::lock_guard lock(_mutex);
  if (!_suspended.is_array()) return std::nullopt;
  for (const json::Json& service : _suspended) {
    const json::Json* value = json::presentMember(service, "id");
    if (value == nullptr) continue;
    if ((value->is_string() && value->get<std::string>() == id) || (value->is_number_integer() && value->dump() == id)) {
      // Returned by value, so the result stays valid after the lock is released and the list is
      // replaced.
      return service;
    }
  }
  return std::nullopt;
}

bool ServicesRoutes::setArtefacts(const std::string& serviceId, const std::string& protocolId,
                                  const json::Json& texts) {
  std::lock_guard lock(_mutex);
  return _configurations.setArtefacts(serviceId, protocolId, texts);
}

std::optional<BackendAnswer> ServicesRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.method != "GET") return std::nullopt;
  if (request.route == "/services/active") {
    json::Json services = json::Json::array();
    if (!isNewcomer(request, state)) {
      auto lock = lockState(state);
      services = state.services(lock);
    }
    BackendAnswer answer = success(std::move(services));
    std::lock_guard lock(_mutex);
    // Tests whether a value was set, not what it is: a set false is still written into the body,
    // and only an unset one leaves the member out.
    if (_summaryPartial) answer.body["summary_partial"] = *_summaryPartial;
    return answer;
  }
  if (request.route == "/services/suspended") {
    // A suspended service that was renewed meanwhile stands among the active ones instead.
    if (isNewcomer(request, state)) return success(json::Json::array());
    json::Json suspended;
    {
      std::lock_guard lock(_mutex);
      suspended = _suspended;
    }
    if (suspended.is_array()) {
      auto lock = lockState(state);
      json::Json left = json::Json::array();
      for (const json::Json& service : suspended) {
        const json::Json* value = json::presentMember(service, "id");
        const std::string id = value == nullptr ? "" : (value->is_string() ? value->get<std::string>() : value->dump());
        // An entry stays when it has no id to compare or when the active list lacks that id. If
        // "1002" stands in both lists, it is dropped from this answer.
        if (id.empty() || state.service(lock, id) == nullptr) left.push_back(service);
      }
      // Only the local copy is filtered; the stored list keeps the entry, which shows again once
      // the active list no longer has it.
      suspended = std::move(left);
    }
    return success(std::move(suspended));
  }
  if (auto id = matchRoute("/services/{}/configuration", request.route)) {
    return configuration(request, state, (*id)[0]);
  }
  return std::nullopt;
}

std::optional<BackendAnswer> ServicesRoutes::configuration(const ReceivedRequest& request, ServiceApiState& state,
                                                           const std::string& id) {
  // Stays null both for a newcomer and for an id the state doesn't hold, so the two cases get the
  // same 404.
  json::Json present;
  if (!isNewcomer(request, state)) {
    auto lock = lockState(state);
    // The entry is copied because the pointer leads into the state, whose lock ends with this
    // block.
    if (const json::Json* service = state.service(lock, id)) present = *service;
  }
  if (present.is_null()) return refusal(404, "not_found", "No such service");
  // Held while the answer is built, since setArtefacts may change the same configurations from
  // another thread.
  std::lock_guard lock(_mutex);
  return _configurations.answerFor(request, id, present);
}

}  // namespace korvel::testing::backend
