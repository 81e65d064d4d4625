// The smart DNS bind against the local backend over real TLS: the bound address kept by the
// backend, the request without a body, refusals mapped to their texts and codes, and a
// signed-out bind that sends no token and is not refreshed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/server_settings/smart_dns_binding.h"
#include "app/services/server_settings/tests/tls/server_settings_tls_test.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::RouteFault;

constexpr const char* kBind = "/smartdns/bind";

class SmartDnsTlsTest : public testing::ServerSettingsTlsTest {};

TEST_F(SmartDnsTlsTest, TheBoundAddressIsKeptAndAnswered) {
  settingsRoutes().setSmartDnsClient("198.51.100.23");
  DataOrFailure<json::Json> bound = wait(bindSmartDns());
  ASSERT_TRUE(bound.isSuccess()) << bound.message().value_or("");
  EXPECT_EQ((*bound.data())["ip"], "198.51.100.23") << "the data object, not the whole body";
  EXPECT_EQ(settingsRoutes().smartDnsBoundAddress(server->serviceApi().state()),
            std::optional<std::string>("198.51.100.23"));
  const auto sent = lastRequest();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.body, "");
  EXPECT_EQ(sent.header("Accept"), "application/json");
  EXPECT_EQ(sent.header("Authorization"), "Bearer " + *MyAPI::accessToken);
}

TEST_F(SmartDnsTlsTest, RefusalsAreMappedToTheirTextsAndCodes) {
  struct Case {
    const char* what;
    int status;
    std::string body;
    std::string message;
    std::optional<std::string> code;
  };
  const std::vector<Case> cases = {
      {"an error status in capitals", 200, R"({"status":"ERROR ","code":"smartdns_no_subscription"})",
       "smartdns_error_no_subscription", "smartdns_no_subscription"},
      {"the code only inside data", 403, R"({"status":"error","data":{"error_code":" smartdns_not_public "}})",
       "smartdns_error_not_public", "smartdns_not_public"},
      {"an unknown code without message", 400, R"({"status":"error","error_code":"smartdns_later"})",
       "unexpected_error", "smartdns_later"},
      {"a message of the reply", 429, R"({"status":"error","code":"rate_limited","message":" Slow down "})",
       "Slow down", "rate_limited"},
      {"another 2xx", 201, R"({"status":"success","data":{"ip":"198.51.100.1"}})", "unexpected_error", std::nullopt},
      {"a body that is no object", 502, R"(["x"])", "unexpected_error", std::nullopt},
  };
  for (const Case& c : cases) {
    server->setRoute("POST", kBind, c.body, c.status);
    DataOrFailure<json::Json> result = wait(bindSmartDns());
    EXPECT_EQ(result.message(), std::optional<std::string>(c.message)) << c.what;
    EXPECT_EQ(result.code(), c.code) << c.what;
  }
  server->setRoute("POST", kBind, R"({"status":"success","ip":"198.51.100.2"})");
  DataOrFailure<json::Json> whole = wait(bindSmartDns());
  ASSERT_TRUE(whole.isSuccess());
  EXPECT_EQ((*whole.data())["ip"], "198.51.100.2") << "without data the whole body";
}

TEST_F(SmartDnsTlsTest, TheBackendsOwnRefusalsReachTheUserAsTheirTexts) {
  settingsRoutes().setSmartDnsClient("10.0.0.2", false);
  EXPECT_EQ(wait(bindSmartDns()).message(), std::optional<std::string>("smartdns_error_not_public"));
  settingsRoutes().setSmartDnsClient(std::nullopt);
  EXPECT_EQ(wait(bindSmartDns()).code(), std::optional<std::string>("smartdns_no_client_addr"));
  settingsRoutes().setSmartDnsClient("198.51.100.3");
  settingsRoutes().setSmartDnsSubscription(false);
  EXPECT_EQ(wait(bindSmartDns()).message(), std::optional<std::string>("smartdns_error_no_subscription"));
  EXPECT_EQ(settingsRoutes().smartDnsBoundAddress(server->serviceApi().state()), std::nullopt);
}

TEST_F(SmartDnsTlsTest, SignedOutTheBindSendsNoTokenAndIsNotRefreshed) {
  MyAPI::_clearTokensForAccountChange();
  DataOrFailure<json::Json> result = wait(bindSmartDns());
  EXPECT_EQ(lastRequest().header("Authorization"), "");
  EXPECT_EQ(result.message(), std::optional<std::string>("Sign in to continue"));
  EXPECT_EQ(result.code(), std::optional<std::string>("unauthorized"));
  EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 0u);

  server->setFault("POST", kBind, RouteFault{.dropConnection = true});
  EXPECT_EQ(wait(bindSmartDns()).message(), std::optional<std::string>("unexpected_error")) << "no answer at all";
}

}  // namespace
}  // namespace korvel::app
