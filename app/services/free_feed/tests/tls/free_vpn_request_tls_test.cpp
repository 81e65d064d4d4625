// The free tier's calls against the local backend's free tier over real TLS: what each
// request carries, the saved configuration the backend keeps, refusals turned into free-tier
// errors with their user texts, and nothing delivered once the account moved on.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/free_tier/free_vpn_request.h"
#include "app/utils/testing/access_token_of.h"
#include "testing/backend/free_vpn_backend.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::RouteFault;

class FreeVpnRequestTlsTest : public testing::SignedInTlsTest {
 protected:
  DataOrFailure<json::Json> wait(std::string action, FreeVpnRequestArgs args = {}) {
    toolkit::async::Future<DataOrFailure<json::Json>> f =
        freeVpnRequest(std::move(action), captureAccountRequestScope(MyApiAccountClient::instance()), nullptr,
                       std::move(args))
            .future();
    EXPECT_TRUE(pump(f));
    return f.value();
  }
};

TEST_F(FreeVpnRequestTlsTest, RequestsCarryTheFreeTiersHeadersAndTheBackendKeepsTheConfiguration) {
  MyAPI::hooks().languageCode = [] { return std::string("de"); };
  MyAPI::setDraxoPortOverride("free", "2222");
  DataOrFailure<json::Json> caps = wait("capabilities");
  ASSERT_TRUE(caps.isSuccess()) << caps.message().value_or("");
  const auto sent = server->requests().back();
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.header("Accept-Language"), "de");
  EXPECT_EQ(sent.header("X-Korvel-Capabilities"), "draxo_extra_port");
  EXPECT_EQ(sent.header("X-Korvel-Draxo-Port"), "2222");
  EXPECT_EQ(sent.header("Authorization"), "Bearer " + *MyAPI::accessToken);

  ASSERT_TRUE(wait("config", {.method = "DELETE"}).isSuccess());
  EXPECT_FALSE(server->freeVpn().savedConfiguration().has_value()) << "the backend forgot it";
  DataOrFailure<json::Json> none = wait("config");
  ASSERT_TRUE(none.isSuccess());
  EXPECT_EQ(*none.data(), json::Json::object());

  const std::string session = server->freeVpn().startSessionOnAnotherDevice({11}, "DE");
  DataOrFailure<json::Json> challenged = wait("challenge", {.body = json::Json{{"session_id", session}}});
  ASSERT_TRUE(challenged.isSuccess()) << challenged.message().value_or("");
  EXPECT_EQ(server->requests().back().method, "POST") << "a body: POST";
  ASSERT_EQ(server->freeVpn().challenges().size(), 1u);
  EXPECT_EQ((*challenged.data())["challenge_id"], server->freeVpn().challenges()[0]);
  EXPECT_EQ(wait("challenge", {.body = json::Json{{"session_id", "gone"}}}).code(),
            std::optional<std::string>("free_unavailable"));

  server->clearRequests();
  DataOrFailure<json::Json> invalid = wait("delete-everything");
  EXPECT_EQ(invalid.message(), std::optional<std::string>("free_invalid_action"));
  EXPECT_TRUE(server->requests().empty());
}

TEST_F(FreeVpnRequestTlsTest, RefusalsBecomeFreeTierErrors) {
  server->setFault("GET", "/free-vpn/status", RouteFault{.status = 409, .refusalCode = "free_session_active", .times = 1});
  DataOrFailure<json::Json> elsewhere = wait("status");
  EXPECT_EQ(elsewhere.code(), std::optional<std::string>("free_session_other_device"));
  EXPECT_EQ(elsewhere.message(), std::optional<std::string>(MyAPI::tr("free_error_free_session_other_device")));
  EXPECT_EQ(freeErrorOf(elsewhere).reason, "free_session_other_device");

  server->setFault("GET", "/free-vpn/status", RouteFault{.status = 502, .times = 1});
  EXPECT_EQ(freeErrorOf(wait("status")).reason, "free_unavailable") << "no reason in the body";

  server->setFault("GET", "/free-vpn/status", RouteFault{.dropConnection = true});
  DataOrFailure<json::Json> offline = wait("status");
  server->clearFaults();
  EXPECT_EQ(offline.code(), std::optional<std::string>("free_network"));
  EXPECT_EQ(freeErrorOf(offline).reason, "free_network");
}

TEST_F(FreeVpnRequestTlsTest, AnAnswerForAnAccountThatLeftIsSuperseded) {
  server->setFault("GET", "/free-vpn/status", RouteFault{.delay = std::chrono::milliseconds(300), .times = 1});
  toolkit::async::Future<DataOrFailure<json::Json>> pending =
      freeVpnRequest("status", captureAccountRequestScope(MyApiAccountClient::instance()), nullptr).future();
  ASSERT_TRUE(pumpUntil([&] { return server->requestCount("GET", "/free-vpn/status") >= 1; }));
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), "rt-2");
  ASSERT_TRUE(pump(pending));
  EXPECT_EQ(pending.value().message(), std::optional<std::string>("account_superseded"));
  EXPECT_EQ(pending.value().code(), std::nullopt);
  EXPECT_EQ(freeErrorOf(pending.value()).reason, "free_unavailable");
}

}  // namespace
}  // namespace korvel::app
