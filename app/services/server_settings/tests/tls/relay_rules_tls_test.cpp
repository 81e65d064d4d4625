// The relay routing rule calls against the local backend over real TLS: rules added, changed
// and deleted as the next list shows them, the bodies sent, list replies with stray
// elements, ids refused before any request, and an account switch while a call waits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/server_settings/relay_routing_rule_calls.h"
#include "app/services/server_settings/tests/tls/server_settings_tls_test.h"
#include "app/utils/testing/access_token_of.h"
#include "testing/backend/service_api/relay_rule_routes.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::RouteFault;

class RelayRulesTlsTest : public testing::ServerSettingsTlsTest {
 protected:
  const std::string rulesRoute = "/services/" + kService + "/relay-addon/routing-rules";

  std::vector<RelayRoutingRule> list() {
    DataOrFailure<std::vector<RelayRoutingRule>> rules = wait(getRoutingRules());
    EXPECT_TRUE(rules.isSuccess()) << rules.message().value_or("");
    return rules.isSuccess() ? *rules.data() : std::vector<RelayRoutingRule>{};
  }
};

TEST_F(RelayRulesTlsTest, RulesAddedChangedAndDeletedAreWhatTheNextListShows) {
  EXPECT_TRUE(list().empty());
  DataOrFailure<RelayRoutingRule> added = wait(addRelayRoutingRule({.serviceId = kService,
                                                                    .target = "example.com",
                                                                    .targetType = RelayRuleTargetType::domain,
                                                                    .action = RelayRuleAction::relay,
                                                                    .destinationType = RelayRuleDestinationType::service,
                                                                    .destinationServiceId = "1002"}));
  ASSERT_TRUE(added.isSuccess()) << added.message().value_or("");
  EXPECT_FALSE(added.data()->id.empty()) << "the server's copy with its id";
  EXPECT_EQ(lastRequest().method, "POST");
  EXPECT_EQ(lastRequest().header("Content-Type"), "application/json");
  EXPECT_EQ(lastBody().dump(),
            R"({"target":"example.com","target_type":"domain","action":"relay","destination_type":"service",)"
            R"("destination_service_id":"1002"})");

  DataOrFailure<RelayRoutingRule> direct = wait(addRelayRoutingRule(
      {.serviceId = kService, .target = "192.0.2.0/24", .targetType = RelayRuleTargetType::ip,
       .action = RelayRuleAction::direct, .destinationServiceId = ""}));
  ASSERT_TRUE(direct.isSuccess()) << direct.message().value_or("");
  EXPECT_EQ(lastBody().dump(), R"({"target":"192.0.2.0/24","target_type":"ip","action":"direct"})")
      << "no destination keys when none is given or the id is empty";
  EXPECT_EQ(direct.data()->destinationType, RelayRuleDestinationType::direct);

  std::vector<RelayRoutingRule> two = list();
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], *added.data());
  EXPECT_EQ(two[1], *direct.data());

  DataOrFailure<RelayRoutingRule> changed = wait(updateRelayRoutingRule({.serviceId = kService,
                                                                         .ruleId = added.data()->id,
                                                                         .target = "example.org",
                                                                         .targetType = RelayRuleTargetType::domain,
                                                                         .action = RelayRuleAction::relay}));
  ASSERT_TRUE(changed.isSuccess()) << changed.message().value_or("");
  EXPECT_EQ(lastRequest().route, rulesRoute + "/" + added.data()->id);
  EXPECT_EQ(list()[0].target, "example.org");
  EXPECT_EQ(list()[0].destinationType, RelayRuleDestinationType::relay);

  DataOrFailure<> deleted = wait(deleteRelayRoutingRule({.serviceId = kService, .ruleId = added.data()->id}));
  ASSERT_TRUE(deleted.isSuccess()) << deleted.message().value_or("");
  EXPECT_EQ(lastRequest().method, "DELETE");
  EXPECT_EQ(lastRequest().body, "");
  std::vector<RelayRoutingRule> left = list();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].id, direct.data()->id);

  DataOrFailure<> again = wait(deleteRelayRoutingRule({.serviceId = kService, .ruleId = added.data()->id}));
  EXPECT_EQ(again.message(), std::optional<std::string>("No rule " + added.data()->id + " on this service"));
}

TEST_F(RelayRulesTlsTest, ListRepliesKeepTheirRuleObjectsInOrder) {
  server->setRoute("GET", "/routing-rules",
                   R"({"status":"success","data":[{"id":"1","target":"a.example"},"stray",7,{"id":"2","action":"direct"}]})");
  std::vector<RelayRoutingRule> rules = list();
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].id, "1");
  EXPECT_EQ(rules[1].action, RelayRuleAction::direct);

  server->setRoute("GET", "/routing-rules", R"({"status":"success","data":{"id":"1"},"message":"Not a list"})");
  EXPECT_EQ(wait(getRoutingRules()).message(), std::optional<std::string>("Not a list"));
  server->setRoute("GET", "/routing-rules", R"({"status":"success","data":{"id":"1"}})");
  EXPECT_EQ(wait(getRoutingRules()).message(), std::optional<std::string>("unexpected_error"));
}

TEST_F(RelayRulesTlsTest, MissingAndUnsafeIdsAreRefusedBeforeAnyRequest) {
  struct Case {
    std::string service;
    std::string rule;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"", "1", "service_id and rule id are required"},
      {kService, "", "service_id and rule id are required"},
      {"../" + kService, "1", "service_id is invalid"},
      {kService, "../../routing-rules", "rule_id is invalid"},
      {kService, "1?x", "rule_id is invalid"},
      {kService, "1/2", "rule_id is invalid"},
  };
  server->clearRequests();
  for (const Case& c : cases) {
    EXPECT_EQ(wait(updateRelayRoutingRule({.serviceId = c.service, .ruleId = c.rule, .target = "x"})).message(),
              std::optional<std::string>(c.message))
        << c.service << " " << c.rule;
    EXPECT_EQ(wait(deleteRelayRoutingRule({.serviceId = c.service, .ruleId = c.rule})).message(),
              std::optional<std::string>(c.message))
        << c.service << " " << c.rule;
  }
  EXPECT_EQ(wait(addRelayRoutingRule({.serviceId = "", .target = "x"})).message(),
            std::optional<std::string>("service_id is required"));
  EXPECT_EQ(wait(addRelayRoutingRule({.serviceId = "a#b", .target = "x"})).message(),
            std::optional<std::string>("service_id is invalid"));
  EXPECT_TRUE(server->requests().empty());
}

TEST_F(RelayRulesTlsTest, RefusalsOfTheBackendAreTheirMessages) {
  DataOrFailure<RelayRoutingRule> missing = wait(addRelayRoutingRule(
      {.serviceId = kService, .target = "x.example", .destinationType = RelayRuleDestinationType::service,
       .destinationServiceId = "svc-9999"}));
  EXPECT_EQ(missing.message(), std::optional<std::string>("The destination service is not on this account"));
  EXPECT_EQ(wait(addRelayRoutingRule({.serviceId = "svc-9999", .target = "x"})).message(),
            std::optional<std::string>("No service svc-9999 on this account"));
}

TEST_F(RelayRulesTlsTest, AnAccountSwitchWhileADeleteWaitsIsSuperseded) {
  DataOrFailure<RelayRoutingRule> added = wait(addRelayRoutingRule({.serviceId = kService, .target = "x.example"}));
  ASSERT_TRUE(added.isSuccess());
  const std::string route = rulesRoute + "/" + added.data()->id;
  server->setFault("DELETE", route, RouteFault{.delay = std::chrono::milliseconds(300)});
  toolkit::async::Future<DataOrFailure<>> pending =
      deleteRelayRoutingRule({.serviceId = kService, .ruleId = added.data()->id}).future();
  ASSERT_TRUE(pumpUntil([&] { return server->requestCount("DELETE", route) == 1; }));
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), std::string("rt-2"));
  ASSERT_TRUE(pump(pending));
  EXPECT_EQ(pending.value().message(), std::optional<std::string>("account_superseded"));
  EXPECT_EQ(pending.value().code(), std::optional<std::string>("account_superseded"));
  EXPECT_TRUE(server->serviceApi().module<korvel::testing::backend::RelayRuleRoutes>()
                  .rules(server->serviceApi().state())
                  .empty())
      << "even though the server deleted the rule";
}

}  // namespace
}  // namespace korvel::app
