/*
 * Stores the account's split configuration and intent, and serves the presets. The two stored
 * values live in the shared state under its lock, while the values set by test controls are
 * members guarded by `_mutex`. The two locks are not held together here: members are copied or
 * taken out first, then the state is locked. A new configuration must pass its checks before it
 * replaces the old one, and its entry service is then flagged in the services list.
 */
#include "testing/backend/service_api/split_routes.h"

#include <string>
#include <utility>

#include "testing/backend/service_api/home_country_names.h"

namespace korvel::testing::backend {

namespace {

constexpr const char* kModule = "split";

json::Json& configOf(const ServiceApiState::Lock& lock, ServiceApiState& state) {
  json::Json& config = state.module(lock, kModule)["config"];
  // Indexing makes a null on first use, which is replaced by the start value here. That value has
  // no "revision", so the first save gets 1.
  if (!config.is_object()) {
    config = json::Json{{"entry_service_id", nullptr}, {"others", "direct"}, {"rules", json::Json::array()}};
  }
  return config;
}

json::Json presets() {
  // "network_count" is written by hand and must match the length of "networks", here 0 and 1.
  return json::Json::array({
      json::Json{{"id", "streaming"},
                 {"name", "Streaming"},
                 {"names", {{"de", "Streaming"}, {"ru", "Стриминг"}}},
                 {"networks", json::Json::array()},
                 {"domains", {"video.example", "music.example"}},
                 {"network_count", 0}},
      json::Json{{"id", "banking"},
                 {"name", "Banking"},
                 {"names", {{"de", "Bankgeschäfte"}}},
                 {"networks", {"192.0.2.0/24"}},
                 {"domains", {"bank.example"}},
                 {"network_count", 1}},
  });
}

bool isOptionalText(const json::Json& object, const char* key) {
  auto it = object.find(key);
  // An absent member is fine, but a null one is not a text and fails.
  return it == object.end() || it->is_string();
}

// A service id member that names no service of the account.
// An empty text names none (a split without entry is sent so).
bool unknownService(const json::Json& object, const char* key, const ServiceApiState::Lock& lock, ServiceApiState& state) {
  // True only for a non-empty text that finds no service; an absent member or another type is let
  // through.
  auto it = object.find(key);
  return it != object.end() && it->is_string() && !it->get_ref<const std::string&>().empty() &&
         state.service(lock, it->get<std::string>()) == nullptr;
}

std::optional<BackendAnswer> refusedConfig(const json::Json& body, const ServiceApiState::Lock& lock,
                                           ServiceApiState& state) {
  // No value returned means the body may be stored. The checks change nothing, so a refusal leaves
  // the old configuration in place. A wrong shape gives 400, an unknown service 422.
  if (!body.contains("rules") || !body["rules"].is_array()) return refusal(400, "invalid_split", "rules must be a list");
  for (const json::Json& rule : body["rules"]) {
    if (!rule.is_object() || !rule.contains("destination") || !rule["destination"].is_string()) {
      return refusal(400, "invalid_split", "Every rule needs a destination");
    }
    const std::string destination = rule["destination"].get<std::string>();
    // The three fixed words are tried first, so they need no service of that name.
    if (destination != "direct" && destination != "vpn" && destination != "block" &&
        state.service(lock, destination) == nullptr) {
      return refusal(422, "service_not_found", "No service " + destination + " on this account");
    }
  }
  if (unknownService(body, "entry_service_id", lock, state)) {
    return refusal(422, "service_not_found", "The entry service is not on this account");
  }
  return std::nullopt;
}

// As the real service does: the services list flags the split's entry service.
void markSplitEntry(const ServiceApiState::Lock& lock, ServiceApiState& state, const json::Json& config) {
  auto entry = config.find("entry_service_id");
  // A null, absent or non-text entry gives an empty id, which sets the flag to false on the listed
  // services.
  const std::string id = entry != config.end() && entry->is_string() ? entry->get<std::string>() : std::string();
  json::Json& services = state.services(lock);
  if (!services.is_array()) return;
  for (json::Json& service : services) {
    if (!service.is_object()) continue;
    auto sid = service.find("id");
    std::string serviceId;
    if (sid != service.end() && sid->is_string()) serviceId = sid->get<std::string>();
    // A service id may be a number: 42 is compared as "42" with the entry's text.
    if (sid != service.end() && sid->is_number_integer()) serviceId = std::to_string(sid->get<long long>());
    // Without the first test, a service with no readable id would match an empty entry id. The
    // flag is written for the other services too, so the former entry loses it.
    const bool isEntry = !id.empty() && serviceId == id;
    service["split_tunneling"] = isEntry;
  }
}

}  // namespace

std::optional<BackendAnswer> SplitRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.route == "/split-tunneling") {
    if (request.method != "GET" && request.method != "PUT") return std::nullopt;
    if (auto refused = refuseWithoutBearer(request)) return refused;
    std::optional<json::Json> body;
    if (request.method == "PUT") {
      body = requestObject(request);
      if (!body) return refusal(400, "invalid_split", "The configuration must be a JSON object");
    }
    if (body) {
      std::optional<Refusal> refusedOnce;
      {
        std::lock_guard lock(_mutex);
        // Swapping it out under the mutex lets one PUT use the refusal and no second one. A PUT
        // without a JSON object has already returned and leaves it waiting.
        refusedOnce.swap(_nextSaveRefusal);
      }
      if (refusedOnce) {
        json::Json answer{{"status", "error"}, {"message", refusedOnce->message}};
        if (refusedOnce->code) answer["error_code"] = *refusedOnce->code;
        return BackendAnswer{.status = refusedOnce->status, .body = answer};
      }
    }
    auto lock = lockState(state);
    json::Json& config = configOf(lock, state);
    if (body) {
      if (auto refused = refusedConfig(*body, lock, state)) return refused;
      // Read before the body takes the old configuration's place: after revision 3 comes 4. It is
      // written after the move, so a "revision" in the request has no effect.
      const std::int64_t revision = config.value("revision", std::int64_t{0}) + 1;
      config = std::move(*body);
      config["revision"] = revision;
      markSplitEntry(lock, state, config);
    }
    return success(config);
  }
  if (request.route == "/split-tunneling/presets") {
    if (request.method != "GET") return std::nullopt;
    if (auto refused = refuseWithoutBearer(request)) return refused;
    std::lock_guard lock(_mutex);
    // A list that was set wins even when it is empty.
    return success(_presets ? *_presets : presets());
  }
  if (request.route == "/split-tunneling/intent") return intent(request, state);
  return std::nullopt;
}

std::optional<BackendAnswer> SplitRoutes::intent(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.method != "GET" && request.method != "POST") return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;
  std::string home;
  bool carryoverAccepted = true;
  {
    // Copied so that the mutex is free again before the state is locked.
    std::lock_guard lock(_mutex);
    home = _homeCountry;
    carryoverAccepted = _carryoverAccepted;
  }
  if (request.method == "GET") {
    const std::string language = request.hasQuery("lang") ? request.queryValue("lang") : "en";
    auto lock = lockState(state);
    // Null before the first save; "home_direct" is then answered as false.
    const json::Json saved = state.module(lock, kModule).value("intent", json::Json());
    return success(json::Json{{"home_country", home},
                              {"home_country_name", homeCountryName(home, language)},
                              {"lang", language},
                              {"home_direct", saved.is_object() ? saved.value("home_direct", false) : false},
                              {"intent", saved}});
  }
  std::optional<json::Json> body = requestObject(request);
  if (!body || !body->contains("home_direct") || !(*body)["home_direct"].is_boolean()) {
    return refusal(400, "invalid_intent", "home_direct must be a truth value");
  }
  for (const char* key : {"origin", "entry_service_id", "entry_package_id", "exit_service_id", "exit_package_id"}) {
    if (!isOptionalText(*body, key)) return refusal(400, "invalid_intent", std::string(key) + " must be a text");
  }
  // The presence of "origin" counts, whatever its text.
  if (body->contains("origin") && !carryoverAccepted) {
    return refusal(400, "carryover_unknown", "The test drive of this origin is not known");
  }
  if (body->contains("rules")) {
    const json::Json& rules = (*body)["rules"];
    // Rules may be left out, but a list that is sent must not be empty. The country's length is
    // counted in bytes: "NL" has 2, "NLD" has 3 and is refused.
    if (!rules.is_array() || rules.empty()) return refusal(400, "invalid_intent", "rules must be a non-empty list");
    for (const json::Json& rule : rules) {
      if (!rule.is_object() || !rule.contains("country") || !rule["country"].is_string() ||
          rule["country"].get<std::string>().size() != 2) {
        return refusal(400, "invalid_intent", "Every rule needs a two-letter country");
      }
    }
  }
  auto lock = lockState(state);
  for (const char* key : {"entry_service_id", "exit_service_id"}) {
    if (unknownService(*body, key, lock, state)) return refusal(422, "service_not_found", "Not a service of this account");
  }
  // The whole body is stored, so members that were not checked come back in later reads too.
  json::Json saved = *body;
  state.module(lock, kModule)["intent"] = saved;
  BackendAnswer answer = success(json::Json{{"intent", saved}});
  answer.status = 201;
  return answer;
}

void SplitRoutes::setCarryoverAccepted(bool accepted) {
  std::lock_guard lock(_mutex);
  _carryoverAccepted = accepted;
}

void SplitRoutes::setPresets(json::Json list) {
  std::lock_guard lock(_mutex);
  _presets = std::move(list);
}

void SplitRoutes::setHomeCountry(std::string code) {
  std::lock_guard lock(_mutex);
  _homeCountry = std::move(code);
}

json::Json SplitRoutes::storedConfig(ServiceApiState& state) {
  auto lock = lockState(state);
  // Copied while the lock is held; a read before any save also stores the start value.
  return configOf(lock, state);
}

void SplitRoutes::refuseNextSave(int status, std::optional<std::string> code, std::string message) {
  std::lock_guard lock(_mutex);
  // Replaces a refusal still waiting, so two calls in a row refuse one save, not two.
  _nextSaveRefusal = Refusal{status, std::move(code), std::move(message)};
}

json::Json SplitRoutes::savedIntent(ServiceApiState& state) {
  auto lock = lockState(state);
  return state.module(lock, kModule).value("intent", json::Json());
}

}  // namespace korvel::testing::backend
