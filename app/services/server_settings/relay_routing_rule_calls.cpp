/*
 * Reads, adds, changes and deletes relay routing rules through the account call layer. Ids are
 * checked and put into a path first, so a refused id ends the call before a request is described.
 * Add and update then share one sender that turns the answer's object into a rule, while the list
 * read converts its elements itself. The delete has no rule to return and judges the raw response
 * on its own.
 */
#include "app/services/server_settings/relay_routing_rule_calls.h"

#include <utility>

#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/id_path_segment.h"
#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/frame/service_envelope.h"
#include "app/services/api/my_api.h"
#include "app/services/server_settings/settings_call_failures.h"

namespace korvel::app {

namespace {

namespace http = toolkit::http;
using RuleResult = DataOrFailure<RelayRoutingRule>;

// A rule list of a busy account stays well below this.
constexpr std::size_t kListReplyBytes = 1024 * 1024;
// 64 KiB for an answer about a single rule; the delete uses it too, though it does not go through
// sendRule.
constexpr std::size_t kRuleReplyBytes = 64 * 1024;
constexpr const char* kRulesTail = "/relay-addon/routing-rules";
constexpr const char* kBothIdsRequired = "service_id and rule id are required";

// The rule's address below the base, or why its ids are refused (empty or unsafe).
struct RulePath {
  // Left empty when `refusal` is set, so callers test `refusal` before they use it.
  std::string path;
  std::optional<std::string> refusal;
};

// Emptiness is tested before validity, so a blank form gets the "required" text and not the
// "invalid" one. Service "7" with rule "12" gives "/services/7/relay-addon/routing-rules/12"; with
// rule "a/b" the refusal names "rule_id".
RulePath rulePath(const std::string& serviceId, const std::string& ruleId) {
  if (serviceId.empty() || ruleId.empty()) return {.refusal = kBothIdsRequired};
  std::optional<std::string> service = servicePath(serviceId, kRulesTail);
  if (!service) return {.refusal = invalidIdMessage("service_id")};
  std::optional<std::string> rule = idPathSegment(ruleId);
  if (!rule) return {.refusal = invalidIdMessage("rule_id")};
  return {.path = *service + "/" + *rule};
}

// Sets what add and update have in common: an object as the answer's data, the small size limit
// and the JSON content type. Values a caller put into the envelope or the limit are overwritten
// here.
toolkit::async::Task<RuleResult> sendRule(ServiceCall call) {
  call.envelope = {.expect = EnvelopeData::object};
  call.maxResponseBytes = kRuleReplyBytes;
  call.headers.set("Content-Type", "application/json");
  toolkit::async::Task<DataOrFailure<json::Json>> sending = callerAccountCall(std::move(call));
  DataOrFailure<json::Json> data = co_await sending;
  if (!data.isSuccess()) co_return data.failureAs<RelayRoutingRule>();
  // Relies on the envelope set above, which asks for an object as the data.
  co_return RuleResult::data(RelayRoutingRule::fromJson(*data.data()));
}

}  // namespace

// Carries neither the service's nor the rule's own id, since those travel in the path. A rule
// without a destination gives just "target", "target_type" and "action"; an empty destination id
// is left out and not sent as "".
json::Json relayRoutingRuleBody(const RelayRoutingRuleArgs& args) {
  json::Json body = json::Json::object();
  body["target"] = args.target;
  body["target_type"] = wireName(args.targetType);
  body["action"] = wireName(args.action);
  if (args.destinationType) body["destination_type"] = wireName(*args.destinationType);
  if (args.destinationServiceId && !args.destinationServiceId->empty()) {
    body["destination_service_id"] = *args.destinationServiceId;
  }
  return body;
}

toolkit::async::Task<DataOrFailure<std::vector<RelayRoutingRule>>> getRoutingRules(GetRoutingRulesArgs args) {
  ServiceCall call{.name = "routing rules",
                   .path = "/routing-rules",
                   .maxResponseBytes = kListReplyBytes,
                   .envelope = {.expect = EnvelopeData::list},
                   .accountScope = std::move(args.accountScope),
                   .isCurrent = std::move(args.isCurrent)};
  toolkit::async::Task<DataOrFailure<json::Json>> reading = callerAccountCall(std::move(call));
  DataOrFailure<json::Json> data = co_await reading;
  // A failure passes on under the list's type; an empty list is a success with no rules.
  if (!data.isSuccess()) co_return data.failureAs<std::vector<RelayRoutingRule>>();
  std::vector<RelayRoutingRule> rules;
  for (const json::Json& element : *data.data()) {
    // Elements that are not objects are dropped without failing the read: an object, a 3 and
    // another object give two rules.
    if (element.is_object()) rules.push_back(RelayRoutingRule::fromJson(element));
  }
  co_return DataOrFailure<std::vector<RelayRoutingRule>>::data(std::move(rules));
}

// Ignores `ruleId`, as the answer brings the new rule's id. The service id is checked here and not
// by rulePath, which would demand a rule id as well.
toolkit::async::Task<RuleResult> addRelayRoutingRule(RelayRoutingRuleArgs args) {
  if (args.serviceId.empty()) co_return RuleResult::failure("service_id is required");
  std::optional<std::string> path = servicePath(args.serviceId, kRulesTail);
  if (!path) co_return RuleResult::failure(invalidIdMessage("service_id"));
  ServiceCall call{.name = "add routing rule",
                   .path = std::move(*path),
                   .method = "POST",
                   .data = relayRoutingRuleBody(args),
                   .accountScope = std::move(args.accountScope),
                   .isCurrent = std::move(args.isCurrent)};
  toolkit::async::Task<RuleResult> sending = sendRule(std::move(call));
  co_return co_await sending;
}

// Sends the rule as `args` describes it, not a difference from the stored one. A caller has to
// fill in the unchanged fields too: a target type or action left unset goes out as the struct's
// default.
toolkit::async::Task<RuleResult> updateRelayRoutingRule(RelayRoutingRuleArgs args) {
  RulePath path = rulePath(args.serviceId, args.ruleId);
  if (path.refusal) co_return RuleResult::failure(std::move(*path.refusal));
  ServiceCall call{.name = "update routing rule",
                   .path = std::move(path.path),
                   .method = "PUT",
                   .data = relayRoutingRuleBody(args),
                   .accountScope = std::move(args.accountScope),
                   .isCurrent = std::move(args.isCurrent)};
  toolkit::async::Task<RuleResult> sending = sendRule(std::move(call));
  co_return co_await sending;
}

toolkit::async::Task<DataOrFailure<>> deleteRelayRoutingRule(DeleteRelayRoutingRuleArgs args) {
  RulePath path = rulePath(args.serviceId, args.ruleId);
  if (path.refusal) co_return DataOrFailure<>::failure(std::move(*path.refusal));
  ServiceCall call{.name = "delete routing rule",
                   .path = std::move(path.path),
                   .method = "DELETE",
                   .maxResponseBytes = kRuleReplyBytes,
                   .accountScope = std::move(args.accountScope),
                   .isCurrent = std::move(args.isCurrent)};
  // Asks for the whole response, because the test below needs the status code as well as the body.
  toolkit::async::Task<DataOrFailure<http::Response>> sending = callerAccountSend(std::move(call));
  DataOrFailure<http::Response> sent = co_await sending;
  if (!sent.isSuccess()) co_return sent.failureAs<void>();
  const json::Json& body = sent.data()->data;
  // Success takes all three: status 200, an object, and "status" exactly "success". A 204 without
  // a body or a 200 without "status" is therefore a failure. The object test stands before the
  // member lookup, which is meant for objects.
  if (sent.data()->statusCode == 200 && body.is_object() && body.value("status", json::Json()) == "success") {
    co_return DataOrFailure<>();
  }
  std::string message = bodyMessage(body).value_or(MyAPI::tr("unexpected_error"));
  // Recorded here because this failure is made here; one that came back from the send was returned
  // above without passing this line.
  logCallFailure("delete routing rule", message);
  co_return DataOrFailure<>::failure(std::move(message));
}

}  // namespace korvel::app
