#pragma once

// RelayRuleRoutes: the routing rules of the services' relay add-on in the test backend's
// shared state; a rule added, changed or deleted is what the next list answers.
//
//   GET    /routing-rules                                every rule of the account, oldest first
//   POST   /services/{id}/relay-addon/routing-rules      a new rule (the answer has its id)
//   PUT    /services/{id}/relay-addon/routing-rules/{r}  the rule replaced
//   DELETE /services/{id}/relay-addon/routing-rules/{r}  {"status": "success"} without data
//
// Bodies: "target" (a non-empty text), "target_type" ("domain", "ip", "app"), "action"
// ("direct", "relay"), optional "destination_type" ("relay", "direct", "service") and
// "destination_service_id" (a service of the account, required for "service"). Refusals:
// 400 "invalid_rule", 404 "service_not_found" and "rule_not_found", 422
// "destination_service_not_found". Every route wants a bearer token.

#include <optional>

#include "lib/json/json.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class RelayRuleRoutes final : public ServiceApiModule {
 public:
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test control: the rules as stored, in order.
  json::Json rules(ServiceApiState& state);
  // Test control: replaces the stored rules (an array of rule objects, each with its "id" and
  // "service_id").
  void setRules(ServiceApiState& state, json::Json rules);
};

}  // namespace korvel::testing::backend
