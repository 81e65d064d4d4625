/*
 * Plays the paired entry of a service: the city it enters through, the entry options of its exit,
 * an offered switch to confirm, and the move of a queued service to another region. A request is
 * matched against a route table, checked for its token and passed to a handler. Handlers that need
 * test settings copy them under _mutex and release it before they take the state lock, so the two
 * locks are never held together. The chosen city and the offered switch live in the shared state,
 * the test settings in the object.
 */
#include "testing/backend/service_api/entry_city_routes.h"

#include <algorithm>
#include <utility>

namespace korvel::testing::backend {

namespace {

constexpr const char* kModule = "entry_cities";

long long nowSeconds(const ServiceApiState& state) {
  return std::chrono::duration_cast<std::chrono::seconds>(state.clock().wallNow().time_since_epoch()).count();
}

json::Json& recordOf(ServiceApiState& state, const ServiceApiState::Lock& lock, const std::string& id) {
  json::Json& mine = state.module(lock, kModule);
  if (!mine.contains(id)) {
    // A null changed_at means no change was made yet; both cooldown checks test for a number, so a
    // new service may choose a city at once.
    mine[id] = json::Json{{"current_city", "mow"}, {"selected_mode", "auto"}, {"changed_at", nullptr}};
  }
  return mine[id];
}

// For bodies sent just as given, without the data member that success puts around them.
BackendAnswer bare(int status, json::Json body) { return {status, std::move(body)}; }

}  // namespace

// The cities every paired service may enter through, with those made unavailable as full.
json::Json EntryCityRoutes::cityList() {
  std::lock_guard lock(_mutex);
  json::Json list = json::Json::array();
  const std::pair<const char*, int> cities[] = {{"mow", 4}, {"led", 2}, {"ovb", 1}, {"kaz", 0}};
  for (const auto& [code, ready] : cities) {
    // An unavailable city reports zero ready whatever the table says: led switched off gives 0
    // instead of 2. kaz switched on becomes available and still reports 0.
    const bool available = !_unavailable.contains(code);
    list.push_back(json::Json{{"code", code}, {"available", available}, {"ready_count", available ? ready : 0}});
  }
  return list;
}

EntryCityRoutes::Pair EntryCityRoutes::pairOf(const std::string& id) {
  std::lock_guard lock(_mutex);
  auto found = _pairs.find(id);
  if (found != _pairs.end()) return found->second;
  // For a service 12 with no pair set, the entry is entry-12 and the exit is 12.
  return Pair{.entryServiceId = "entry-" + id, .exitServiceId = id};
}

void EntryCityRoutes::setPair(const std::string& serviceId, Pair pair) {
  std::lock_guard lock(_mutex);
  _pairs[serviceId] = std::move(pair);
}

void EntryCityRoutes::setCityAvailable(const std::string& code, bool available) {
  std::lock_guard lock(_mutex);
  if (available) {
    _unavailable.erase(code);
  } else {
    _unavailable.insert(code);
  }
}

void EntryCityRoutes::setCooldown(std::chrono::seconds cooldown) {
  std::lock_guard lock(_mutex);
  _cooldown = cooldown;
}

void EntryCityRoutes::setIneligible(const std::string& serviceId) {
  std::lock_guard lock(_mutex);
  _ineligible.insert(serviceId);
}

void EntryCityRoutes::setEntryOptions(const std::string& serviceId, std::optional<json::Json> data) {
  std::lock_guard lock(_mutex);
  if (data) {
    _entryOptions[serviceId] = std::move(*data);
  } else {
    _entryOptions.erase(serviceId);
  }
}

void EntryCityRoutes::refuseEntryOptions(const std::string& serviceId, int status, const std::string& code) {
  std::lock_guard lock(_mutex);
  // A later refusal for the same service replaces this one. setEntryOptions does not lift it, as
  // entryOptions looks at refusals first.
  _entryOptionsRefusals[serviceId] = {status, code};
}

void EntryCityRoutes::offerSwitch(ServiceApiState& state, const std::string& serviceId, long long switchId) {
  auto lock = lockState(state);
  recordOf(state, lock, serviceId)["switch_id"] = switchId;
}

std::optional<BackendAnswer> EntryCityRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  using Handler = std::optional<BackendAnswer> (EntryCityRoutes::*)(ServiceApiState&, const std::string&);
  using BodyHandler =
      std::optional<BackendAnswer> (EntryCityRoutes::*)(const ReceivedRequest&, ServiceApiState&, const std::string&);
  // Each row sets exactly one of the two handlers. bodyHandler is called whenever handler is null,
  // so a row with neither would call through a null pointer.
  struct Route {
    const char* method;
    const char* pattern;
    Handler handler;
    BodyHandler bodyHandler;
  };
  static const Route kRoutes[] = {
      {"GET", "/services/{}/entry-cities", &EntryCityRoutes::entryCities, nullptr},
      {"POST", "/services/{}/entry-city", nullptr, &EntryCityRoutes::changeCity},
      {"GET", "/services/{}/entry-options", &EntryCityRoutes::entryOptions, nullptr},
      {"POST", "/services/{}/entry-switch/confirm", nullptr, &EntryCityRoutes::confirmSwitch},
      {"POST", "/v1/services/{}/switch-queued-region", &EntryCityRoutes::switchRegion, nullptr},
  };
  for (const Route& route : kRoutes) {
    if (request.method != route.method) continue;
    auto id = matchRoute(route.pattern, request.route);
    if (!id) continue;
    // Checked only once method and path fit, so a request for another route gets no answer here
    // rather than a 401.
    if (auto refused = refuseWithoutBearer(request)) return refused;
    return route.handler ? (this->*route.handler)(state, (*id)[0]) : (this->*route.bodyHandler)(request, state, (*id)[0]);
  }
  return std::nullopt;
}

std::optional<BackendAnswer> EntryCityRoutes::entryCities(ServiceApiState& state, const std::string& id) {
  long long cooldown = 0;
  {
    std::lock_guard lock(_mutex);
    cooldown = _cooldown.count();
  }
  // pairOf and cityList lock _mutex themselves, and one thread must not lock a std::mutex twice,
  // so the block above has to close first.
  const Pair pair = pairOf(id);
  json::Json cities = cityList();
  auto lock = lockState(state);
  if (state.service(lock, id) == nullptr) return serviceNotFound(id);
  const json::Json& record = recordOf(state, lock, id);
  long long remaining = 0;
  if (record["changed_at"].is_number()) {
    // Changed at 5000 with a cooldown of 300, the answer is 180 at 5120; after 5300 the negative
    // difference is raised to 0.
    remaining = std::max(0LL, record["changed_at"].get<long long>() + cooldown - nowSeconds(state));
  }
  return success(json::Json{{"paired", pair.paired},
                            {"entry_service_id", pair.entryServiceId},
                            {"exit_service_id", pair.exitServiceId},
                            {"current_city", record["current_city"]},
                            {"selected_mode", record["selected_mode"]},
                            {"cooldown_remaining_seconds", remaining},
                            {"cities", std::move(cities)}});
}

std::optional<BackendAnswer> EntryCityRoutes::changeCity(const ReceivedRequest& request, ServiceApiState& state,
                                                         const std::string& id) {
  std::optional<json::Json> body = requestObject(request);
  // The body is judged before the service is looked up, so a bad body for an unknown service gets
  // 422, not 404.
  if (!body || !body->contains("city") || !(*body)["city"].is_string()) {
    return refusal(422, "validation_error", "city is required");
  }
  const std::string city = (*body)["city"].get<std::string>();
  long long cooldown = 0;
  {
    std::lock_guard lock(_mutex);
    cooldown = _cooldown.count();
  }
  const Pair pair = pairOf(id);
  const json::Json cities = cityList();
  auto lock = lockState(state);
  if (state.service(lock, id) == nullptr) return serviceNotFound(id);
  json::Json& record = recordOf(state, lock, id);
  const long long now = nowSeconds(state);
  // The cooldown comes before the check of the city, so within it even an unknown city, auto or
  // the city in use gets 429.
  if (record["changed_at"].is_number()) {
    const long long wait = record["changed_at"].get<long long>() + cooldown - now;
    if (wait > 0) {
      BackendAnswer refused = refusal(429, "entry_city_cooldown", "Wait " + std::to_string(wait) + " seconds");
      refused.body["retry_after_seconds"] = wait;
      refused.headers.emplace_back("Retry-After", std::to_string(wait));
      return refused;
    }
  }
  // auto and the city in use need no available entry in the list, so a city that became
  // unavailable can still be kept.
  bool offered = city == "auto" || record["current_city"] == city;
  for (const json::Json& entry : cities) {
    if (entry["code"] == city && entry["available"] == true) offered = true;
  }
  if (!offered) return refusal(422, "city_unavailable", "This city cannot be chosen now");
  // Reached only by an accepted choice: a refused one leaves changed_at alone and starts no wait.
  // auto changes the mode but not current_city, and starts the cooldown like any other choice.
  record["selected_mode"] = city;
  if (city != "auto") record["current_city"] = city;
  record["changed_at"] = now;
  return success(json::Json{{"paired", pair.paired},
                            {"entry_service_id", pair.entryServiceId},
                            {"exit_service_id", pair.exitServiceId},
                            {"current_city", record["current_city"]},
                            {"selected_mode", record["selected_mode"]}});
}

std::optional<BackendAnswer> EntryCityRoutes::entryOptions(ServiceApiState& state, const std::string& id) {
  std::optional<json::Json> set;
  {
    std::lock_guard lock(_mutex);
    // An ineligible exit comes first, then a set refusal, then set data. The first two answer
    // before the service lookup, so they hold even for an id the account lacks.
    if (_ineligible.contains(id)) {
      return bare(422, json::Json{{"code", "exit_not_eligible"}, {"message", "This exit takes no paired entry"}});
    }
    if (auto refused = _entryOptionsRefusals.find(id); refused != _entryOptionsRefusals.end()) {
      return bare(refused->second.first, json::Json{{"code", refused->second.second}, {"message", "Refused"}});
    }
    if (auto options = _entryOptions.find(id); options != _entryOptions.end()) set = options->second;
  }
  auto lock = lockState(state);
  if (state.service(lock, id) == nullptr) return serviceNotFound(id);
  json::Json data = set ? std::move(*set)
                        : json::Json{{"exit_service_id", 0},
                                     {"enabled", true},
                                     {"default_kind", "shared"},
                                     {"order_contract", 2},
                                     {"options", json::Json::array({json::Json{{"kind", "shared"}, {"available", true}},
                                                                    json::Json{{"kind", "personal"}, {"available", true}}})}};
  const json::Json& record = recordOf(state, lock, id);
  // An offered switch, unless the data a test set tells one of its own.
  if (record.contains("switch_id") && !data.contains("switch")) {
    // confirmSwitch compares with the record alone, so a switch told only in a test's data cannot
    // be confirmed unless offerSwitch recorded its id.
    data["switch"] = json::Json{{"switch_id", record["switch_id"]}, {"state", "awaiting_confirm"}};
  }
  return success(std::move(data));
}

std::optional<BackendAnswer> EntryCityRoutes::confirmSwitch(const ReceivedRequest& request, ServiceApiState& state,
                                                            const std::string& id) {
  std::optional<json::Json> body = requestObject(request);
  auto lock = lockState(state);
  if (state.service(lock, id) == nullptr) return serviceNotFound(id);
  json::Json& record = recordOf(state, lock, id);
  // The ids must be equal as JSON values: the text "7" does not confirm the number 7.
  if (!body || !record.contains("switch_id") || !(*body).contains("switch_id") ||
      (*body)["switch_id"] != record["switch_id"]) {
    return bare(409, json::Json{{"status", "error"}, {"code", "switch_not_found"}});
  }
  // Used up by the confirmation, so sending the same id again gets 409 until offerSwitch is called
  // again.
  record.erase("switch_id");
  record["switch_confirmed"] = true;
  return bare(200, json::Json{{"status", "ok"}});
}

std::optional<BackendAnswer> EntryCityRoutes::switchRegion(ServiceApiState& state, const std::string& id) {
  auto lock = lockState(state);
  json::Json* service = state.service(lock, id);
  if (service == nullptr) return serviceNotFound(id);
  // Null when the service has no provisioning member, so the null test must stay first in the
  // condition below.
  json::Json* provisioning = service->contains("provisioning") ? &(*service)["provisioning"] : nullptr;
  if (provisioning == nullptr || !provisioning->is_object() || !provisioning->contains("sibling_region")) {
    return bare(409, json::Json{{"status", "error"}, {"message", "This service is not waiting for a server"}});
  }
  (*service)["region"] = (*provisioning)["sibling_region"];
  // Erased only after sibling_region was copied out, because provisioning points into this member.
  // Without the erase the service would still count as queued and could be moved again.
  service->erase("provisioning");
  return bare(202, json::Json{{"status", "accepted"}});
}

}  // namespace korvel::testing::backend
