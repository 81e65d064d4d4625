/*
 * Keeps routing rules in the shared service state and lets requests list, add, replace and delete
 * them. A request is matched by route and method and checked for a bearer token; then the state is
 * locked and, on the routes that name a service, that service is looked up. Adding and replacing
 * share one body check, which fills in a rule only when the whole body is acceptable. The class
 * has no data of its own, so test controls and requests work on the same stored array under the
 * same lock.
 */
#include "testing/backend/service_api/relay_rule_routes.h"

#include <string>
#include <utility>

namespace korvel::testing::backend {

namespace {

constexpr const char* kModule = "relay_rules";

// The returned reference leads into the shared state, so it may be used only while the caller's
// lock is held. A missing or non-array list is replaced by an empty one, so callers can rely on an
// array.
json::Json& storedRules(const ServiceApiState::Lock& lock, ServiceApiState& state) {
  json::Json& list = state.module(lock, kModule)["rules"];
  if (!list.is_array()) list = json::Json::array();
  return list;
}

bool oneOf(const json::Json& value, std::initializer_list<const char*> names) {
  // A missing field arrives here as null and so counts as unknown, which makes "target_type" and
  // "action" required.
  if (!value.is_string()) return false;
  for (const char* name : names) {
    if (value.get<std::string>() == name) return true;
  }
  return false;
}

// The rule a body describes, or the refusal of the body.
std::optional<BackendAnswer> ruleFrom(const std::optional<json::Json>& body, const ServiceApiState::Lock& lock,
                                      ServiceApiState& state, json::Json& rule) {
  if (!body) return refusal(400, "invalid_rule", "The rule must be a JSON object");
  const json::Json target = body->value("target", json::Json());
  if (!target.is_string() || target.get<std::string>().empty()) return refusal(400, "invalid_rule", "target is required");
  const json::Json targetType = body->value("target_type", json::Json());
  if (!oneOf(targetType, {"domain", "ip", "app"})) return refusal(400, "invalid_rule", "Unknown target_type");
  const json::Json action = body->value("action", json::Json());
  if (!oneOf(action, {"direct", "relay"})) return refusal(400, "invalid_rule", "Unknown action");
  json::Json destination = body->value("destination_type", json::Json());
  if (!destination.is_null() && !oneOf(destination, {"relay", "direct", "service"})) {
    return refusal(400, "invalid_rule", "Unknown destination_type");
  }
  // Without a destination the action decides: "relay" goes to "relay", "direct" to "direct".
  if (destination.is_null()) destination = action;
  const json::Json destinationService = body->value("destination_service_id", json::Json());
  if (!destinationService.is_null() && !destinationService.is_string()) {
    return refusal(400, "invalid_rule", "destination_service_id must be a text");
  }
  if (destination == "service") {
    // The account is searched only for destination "service"; with another destination type an
    // unknown id is stored as given.
    if (!destinationService.is_string() || state.service(lock, destinationService.get<std::string>()) == nullptr) {
      return refusal(422, "destination_service_not_found", "The destination service is not on this account");
    }
  }
  // Writing starts only after every check has passed, so a refused body leaves the caller's rule
  // as it was.
  rule["target"] = target;
  rule["target_type"] = targetType;
  rule["action"] = action;
  rule["destination_type"] = destination;
  if (destinationService.is_string()) {
    rule["destination_service_id"] = destinationService;
  } else {
    // On a PUT the rule starts as a copy of the old one, so an earlier destination service would
    // otherwise survive the replacement.
    rule.erase("destination_service_id");
  }
  return std::nullopt;
}

}  // namespace

std::optional<BackendAnswer> RelayRuleRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.route == "/routing-rules") {
    if (request.method != "GET") return std::nullopt;
    if (auto refused = refuseWithoutBearer(request)) return refused;
    auto lock = lockState(state);
    return success(storedRules(lock, state));
  }
  if (auto ids = matchRoute("/services/{}/relay-addon/routing-rules", request.route)) {
    if (request.method != "POST") return std::nullopt;
    if (auto refused = refuseWithoutBearer(request)) return refused;
    const std::string& serviceId = (*ids)[0];
    const std::optional<json::Json> body = requestObject(request);
    auto lock = lockState(state);
    if (state.service(lock, serviceId) == nullptr) return serviceNotFound(serviceId);
    json::Json rule = json::Json::object();
    // Stored as text because the PUT and DELETE lookup compares it with the text taken from the
    // route; rules given to setRules need text ids for the same reason.
    rule["id"] = std::to_string(state.nextId(lock));
    rule["service_id"] = serviceId;
    if (auto refused = ruleFrom(body, lock, state, rule)) return refused;
    storedRules(lock, state).push_back(rule);
    return success(rule);
  }
  auto ids = matchRoute("/services/{}/relay-addon/routing-rules/{}", request.route);
  if (!ids || (request.method != "PUT" && request.method != "DELETE")) return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;
  const std::string& serviceId = (*ids)[0];
  const std::string& ruleId = (*ids)[1];
  // A DELETE carries no rule, so its body is not read.
  const std::optional<json::Json> body = request.method == "PUT" ? requestObject(request) : std::nullopt;
  auto lock = lockState(state);
  if (state.service(lock, serviceId) == nullptr) return serviceNotFound(serviceId);
  json::Json& rules = storedRules(lock, state);
  for (std::size_t i = 0; i < rules.size(); ++i) {
    json::Json& rule = rules[i];
    // Both ids must match, so a rule requested through a different service ends in the 404 below.
    if (rule["id"] != ruleId || rule["service_id"] != serviceId) continue;
    if (request.method == "DELETE") {
      // The erase ends the life of the element behind rule, so the function returns without
      // touching it again.
      rules.erase(i);
      return BackendAnswer{200, json::Json{{"status", "success"}, {"message", "Rule deleted"}}};
    }
    // Works on a copy so that a refused PUT leaves the stored rule intact. The copy also carries
    // "id" and "service_id" over, which ruleFrom does not set.
    json::Json changed = rule;
    if (auto refused = ruleFrom(body, lock, state, changed)) return refused;
    rule = std::move(changed);
    return success(rule);
  }
  return refusal(404, "rule_not_found", "No rule " + ruleId + " on this service");
}

json::Json RelayRuleRoutes::rules(ServiceApiState& state) {
  auto lock = lockState(state);
  // Returns a copy, which stays usable after the lock is released.
  return storedRules(lock, state);
}

void RelayRuleRoutes::setRules(ServiceApiState& state, json::Json rules) {
  auto lock = lockState(state);
  // Anything but an array clears the list.
  storedRules(lock, state) = rules.is_array() ? std::move(rules) : json::Json::array();
}

}  // namespace korvel::testing::backend
