#pragma once

// The routing rules of a service's relay add-on, for the signed-in account (each call takes
// the caller's scope, else captures one, and the caller's test):
//
//   GET    "/routing-rules"                                              every rule of the account
//   POST   "/services/<service id>/relay-addon/routing-rules"            a new rule
//   PUT    "/services/<service id>/relay-addon/routing-rules/<rule id>"  a changed rule
//   DELETE "/services/<service id>/relay-addon/routing-rules/<rule id>"
//
//   DataOrFailure<std::vector<RelayRoutingRule>> rules = co_await getRoutingRules({.isCurrent = alive});
//   DataOrFailure<RelayRoutingRule> added = co_await addRelayRoutingRule({
//       .serviceId = id, .target = "example.com", .targetType = RelayRuleTargetType::domain,
//       .action = RelayRuleAction::relay, .destinationType = RelayRuleDestinationType::service,
//       .destinationServiceId = otherId});
//
// The add and update answer the server's copy of the rule (with its id). Ids that may not
// stand in a path ("/", "?", "#", "..", blanks, control characters) are refused before any
// request, as are empty ones. A call that stops being current answers "account_superseded"
// (even when the server did the change). None of them throws.

#include <optional>
#include <string>
#include <vector>

#include "app/models/relay_routing_rule.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct GetRoutingRulesArgs {
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

struct RelayRoutingRuleArgs {
  std::string serviceId;
  // Update only.
  std::string ruleId;
  std::string target;
  RelayRuleTargetType targetType = RelayRuleTargetType::domain;
  RelayRuleAction action = RelayRuleAction::relay;
  std::optional<RelayRuleDestinationType> destinationType;
  // Sent only when not empty.
  std::optional<std::string> destinationServiceId;
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

struct DeleteRelayRoutingRuleArgs {
  std::string serviceId;
  std::string ruleId;
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

toolkit::async::Task<DataOrFailure<std::vector<RelayRoutingRule>>> getRoutingRules(GetRoutingRulesArgs args = {});
toolkit::async::Task<DataOrFailure<RelayRoutingRule>> addRelayRoutingRule(RelayRoutingRuleArgs args);
toolkit::async::Task<DataOrFailure<RelayRoutingRule>> updateRelayRoutingRule(RelayRoutingRuleArgs args);
toolkit::async::Task<DataOrFailure<>> deleteRelayRoutingRule(DeleteRelayRoutingRuleArgs args);

// The body of an add or update: "target", "target_type", "action", then "destination_type"
// when given and "destination_service_id" when given and not empty.
json::Json relayRoutingRuleBody(const RelayRoutingRuleArgs& args);

}  // namespace korvel::app
