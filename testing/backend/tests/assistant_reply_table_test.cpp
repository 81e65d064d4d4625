// The assistant's scripted replies as the backend program gives them: through the routes'
// message post, with the account's service and a local result the app reports back.

#include <gtest/gtest.h>

#include <string>

#include "lib/crypto/uuid.h"
#include "lib/json/json.h"
#include "lib/time/system_clock.h"
#include "testing/backend/service_api/assistant_reply_table.h"
#include "testing/backend/service_api/assistant_routes.h"
#include "testing/backend/service_api/service_api_state.h"

namespace korvel::testing::backend {
namespace {

struct AssistantReplyTableTest : ::testing::Test {
  ServiceApiState state{json::Json::array({json::Json{{"id", "svc-7"}}, json::Json{{"id", "svc-8"}}}),
                        time::SystemClock::instance()};
  AssistantRoutes routes;

  ReceivedRequest request(const std::string& method, const std::string& route, json::Json body) const {
    ReceivedRequest r;
    r.method = method;
    r.route = route;
    r.path = "/api" + route;
    r.headers = {{"Authorization", "Bearer token"}};
    r.body = body.dump();
    return r;
  }
  // The reply to a posted message.
  json::Json post(const std::string& text) {
    json::Json body{{"request_id", crypto::uuidV4()}, {"message", text},         {"locale", "en"},
                    {"client_platform", "windows"},  {"client_actions", json::Json::array()}, {"screen", "home"}};
    std::optional<BackendAnswer> answer = routes.answer(request("POST", "/assistant/messages", body), state);
    EXPECT_TRUE(answer && answer->status == 200);
    return answer ? answer->body["data"]["message"] : json::Json();
  }
};

TEST_F(AssistantReplyTableTest, ARequestToConnectOrDisconnectProposesItsPendingDeviceAction) {
  routes.setScriptedReplies(true);
  const struct {
    const char* message;
    const char* kind;  // "" for a reply without actions
  } cases[] = {
      {"connect", "app_vpn_connect"},
      {"Please CONNECT me to the VPN", "app_vpn_connect"},
      {"подключи", "app_vpn_connect"},
      {"Подключи VPN, пожалуйста", "app_vpn_connect"},
      {"turn on the vpn", "app_vpn_connect"},
      {"disconnect", "app_vpn_disconnect"},
      {"Disconnect please", "app_vpn_disconnect"},
      {"отключи", "app_vpn_disconnect"},
      {"Отключи VPN", "app_vpn_disconnect"},
      {"what is my plan?", ""},
      {"привет", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const json::Json reply = post(c.message);
    ASSERT_TRUE(reply["actions"].is_array());
    if (std::string(c.kind).empty()) {
      EXPECT_TRUE(reply["actions"].empty());
      EXPECT_EQ(reply["text"], "How can I help with the VPN?");
      continue;
    }
    ASSERT_EQ(reply["actions"].size(), 1u);
    const json::Json& action = reply["actions"][0];
    EXPECT_EQ(action["kind"], c.kind);
    EXPECT_EQ(action["status"], "pending");
    EXPECT_EQ(action["requires_confirmation"], false);
    EXPECT_EQ(action["parameters"], (json::Json{{"service_id", "svc-7"}}));
    EXPECT_GT(action["expires_at"].get<std::string>(), reply["created_at"].get<std::string>());
    EXPECT_FALSE(action["title"].get<std::string>().empty());
  }
}

TEST_F(AssistantReplyTableTest, TheProposedActionTakesTheAppsResultAndTestsKeepTheirOwnReplies) {
  routes.setScriptedReplies(true);
  const std::string id = post("connect")["actions"][0]["id"];
  std::optional<BackendAnswer> result = routes.answer(
      request("POST", "/assistant/actions/" + id + "/result", json::Json{{"status", "completed"}}), state);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(routes.history(state)[1]["actions"][0]["status"], "completed");

  // Actions a test sets come before the table's.
  routes.setNextReplyActions(json::Json::array({json::Json{{"id", "set-1"}, {"kind", "app_open_screen"}}}));
  EXPECT_EQ(post("connect")["actions"][0]["id"], "set-1");

  // Without the table (the tests' routes) a request to connect proposes nothing.
  routes.setScriptedReplies(false);
  EXPECT_TRUE(post("connect")["actions"].empty());
}

TEST(AssistantReplyTable, AReplyWithoutAServiceNamesNone) {
  const json::Json actions = scriptedActions(scriptedReplyFor("connect"), "a-1", "", "2027-01-01T00:00:00Z");
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0]["parameters"], json::Json::object());
  EXPECT_TRUE(scriptedActions(scriptedReplyFor("hello"), "a-2", "svc-1", "2027-01-01T00:00:00Z").empty());
}

// The assistant's "My payments" chip sends its words; the reply opens the payments screen.
TEST(AssistantReplyTable, PaymentWordsOpenTheTransactionsScreen) {
  for (const char* words : {"My payments", "Мои платежи", "Meine Zahlungen"}) {
    const json::Json actions = scriptedActions(scriptedReplyFor(words), "a-1", "", "2027-01-01T00:00:00Z");
    ASSERT_EQ(actions.size(), 1u) << words;
    EXPECT_EQ(actions[0]["kind"], "app_open_screen") << words;
    EXPECT_EQ(actions[0]["parameters"], (json::Json{{"screen", "transactions"}})) << words;
  }
}

}  // namespace
}  // namespace korvel::testing::backend
