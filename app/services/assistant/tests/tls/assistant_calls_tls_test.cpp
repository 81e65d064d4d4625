// The assistant's transport and the confirmation of its proposals against the local backend
// over real TLS: the conversation kept by the backend, the answers that are not the
// assistant's, refusals and a changed account raised as their errors, and a proposal
// confirmed by token or id that stays confirmed.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/assistant/agent_proposal.h"
#include "app/services/assistant/assistant_request.h"
#include "app/services/call_results/account_request_superseded.h"
#include "app/utils/testing/access_token_of.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/assistant_routes.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::AssistantRoutes;
using korvel::testing::backend::RouteFault;

class AssistantCallsTlsTest : public testing::RefreshingTlsTest {
 protected:
  toolkit::async::Future<json::Json> ask(std::string path, AssistantRequestArgs args = {}) {
    toolkit::async::Future<json::Json> f = assistantRequest(std::move(path), std::move(args)).future();
    EXPECT_TRUE(pump(f));
    return f;
  }
  static std::string errorText(const toolkit::async::Future<json::Json>& f) {
    try {
      f.value();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(no error)";
  }
  AgentProposalConfirmation confirm(std::optional<std::int64_t> id, std::optional<std::string> token) {
    toolkit::async::Future<AgentProposalConfirmation> f = confirmAgentProposal(id, std::move(token)).future();
    EXPECT_TRUE(pump(f));
    return f.value();
  }
  AssistantRoutes& routes() { return server->serviceApi().module<AssistantRoutes>(); }
};

TEST_F(AssistantCallsTlsTest, TheConversationIsKeptAndAnsweredAsDataObjects) {
  const json::Json body{{"request_id", "1b4e28ba-2fa1-41d2-883f-0016d3cca427"},
                        {"message", "My VPN is slow"},
                        {"locale", "en"},
                        {"client_platform", "windows"},
                        {"client_actions", json::Json::array({"app_set_protocol"})},
                        {"screen", "home"}};
  toolkit::async::Future<json::Json> reply = ask("messages", {.data = body, .method = "POST"});
  ASSERT_EQ(errorText(reply), "(no error)");
  EXPECT_EQ(reply.value()["schema"], 1);
  EXPECT_EQ(reply.value()["message"]["role"], "assistant");
  EXPECT_EQ(server->requests().back().header("Authorization"), "Bearer " + *MyAPI::accessToken);

  toolkit::async::Future<json::Json> history = ask("history?limit=50");
  ASSERT_EQ(errorText(history), "(no error)");
  ASSERT_EQ(history.value()["messages"].size(), 2u);
  EXPECT_EQ(history.value()["messages"][0]["text"], "My VPN is slow");
  EXPECT_EQ(history.value()["messages"][0]["id"], body["request_id"]);
}

TEST_F(AssistantCallsTlsTest, AnswersAndRefusalsThatAreNotTheAssistantsAreRaised) {
  routes().setSchema(2);
  EXPECT_EQ(errorText(ask("history")), "zel_unavailable") << "schema 2";
  routes().setSchema(1);

  server->setFault("GET", "/assistant/history", RouteFault{.status = 429, .refusalCode = "rate_limited", .times = 1});
  toolkit::async::Future<json::Json> limited = ask("history");
  try {
    limited.value();
    ADD_FAILURE() << "a 429 is raised";
  } catch (const ZelRequestFailure& f) {
    EXPECT_EQ(f.statusCode(), std::optional<int>(429));
    EXPECT_EQ(f.errorCode(), std::optional<std::string>("rate_limited"));
    EXPECT_FALSE(f.connectionFailed());
  }

  server->clearRequests();
  server->setFault("GET", "/assistant/history", RouteFault{.status = 401, .times = 1});
  toolkit::async::Future<json::Json> unauthorized = ask("history");
  EXPECT_THROW(unauthorized.value(), ZelRequestFailure);
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 0u) << "the assistant does not refresh";
  EXPECT_EQ(server->requestCount("GET", "/assistant/history"), 1u);

  for (const char* path : {"../account/info", "history/../../x", "", "history?limit=50#x", "actions/a b/confirm"}) {
    EXPECT_EQ(errorText(ask(path)), "zel_unavailable") << path;
  }
  EXPECT_EQ(server->requestCount("GET", "/account/info"), 0u);

  MyAPI::accessToken.reset();
  server->clearRequests();
  EXPECT_EQ(errorText(ask("history")), "zel_sign_in");
  EXPECT_TRUE(server->requests().empty());
}

TEST_F(AssistantCallsTlsTest, AChangedAccountSupersedesEvenAnAnsweredRequest) {
  server->setFault("GET", "/assistant/history", RouteFault{.delay = std::chrono::milliseconds(300), .times = 1});
  toolkit::async::Future<json::Json> pending = assistantRequest("history", {}).future();
  ASSERT_TRUE(pumpUntil([&] { return server->requestCount("GET", "/assistant/history") >= 1; }));
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), "rt-2");
  ASSERT_TRUE(pump(pending));
  EXPECT_EQ(errorText(pending), "Account request superseded");
  EXPECT_THROW(pending.value(), AccountRequestSuperseded);
}

TEST_F(AssistantCallsTlsTest, AProposalIsConfirmedByTokenOrIdAndStaysConfirmed) {
  const auto proposal = routes().propose(server->serviceApi().state(), "Change the IP", "korvelvpn://services");
  AgentProposalConfirmation byToken = confirm(std::nullopt, "  " + proposal.token + " ");
  EXPECT_TRUE(byToken.ok);
  EXPECT_EQ(byToken.title, "Change the IP");
  EXPECT_EQ(byToken.redirectUrl, std::optional<std::string>("korvelvpn://services"));
  EXPECT_TRUE(routes().confirmed(server->serviceApi().state(), proposal.id));

  AgentProposalConfirmation byId = confirm(proposal.id, std::string(31, 'a'));
  EXPECT_TRUE(byId.ok) << "a 31-character token falls back to the id";
  EXPECT_EQ(byId.message, "already_confirmed");
  EXPECT_EQ(server->requests().back().route, "/account/proposals/" + std::to_string(proposal.id) + "/confirm");

  AgentProposalConfirmation unknown = confirm(std::nullopt, std::string(32, 'b'));
  EXPECT_EQ(server->requests().back().route, "/account/proposals/token/" + std::string(32, 'b') + "/confirm");
  EXPECT_FALSE(unknown.ok) << "a refusal is still the server's verdict";
  EXPECT_EQ(unknown.message, "Proposal not found");
  EXPECT_EQ(unknown.title, "KorvelVPN") << "an empty title";

  server->clearRequests();
  for (const std::optional<std::string>& token :
       {std::optional<std::string>(std::string(65, 'c')), std::optional<std::string>(std::string(20, '/') + std::string(20, 'd'))}) {
    AgentProposalConfirmation refused = confirm(std::nullopt, token);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, MyAPI::tr("unexpected_error"));
  }
  EXPECT_TRUE(server->requests().empty()) << "no usable token or id: nothing sent";

  server->setFault("POST", "/account/proposals/" + std::to_string(proposal.id) + "/confirm",
                   RouteFault{.dropConnection = true});
  AgentProposalConfirmation network = confirm(proposal.id, std::nullopt);
  server->clearFaults();
  EXPECT_EQ(network.message, MyAPI::tr("business_error_network"));

  MyAPI::accessToken.reset();
  EXPECT_EQ(confirm(proposal.id, std::nullopt).message, MyAPI::tr("session_expired_sign_in_again"));
}

}  // namespace
}  // namespace korvel::app
