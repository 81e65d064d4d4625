// The free tier's requests: their headers, what a success is, how refusals read, and the
// home-country policies of the capabilities.

#include "app/services/free_tier/free_vpn_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/models/free_tier/free_vpn_capabilities.h"
#include "app/services/api/tests/account_test_world.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

namespace http = toolkit::http;

json::Json js(const std::string& text) { return json::parse(text).value(); }

class FreeVpnRequestTest : public testing::AccountTestWorld {
 protected:
  FreeVpnRequestTest() { signIn(token("owner-1"), "r1"); }
  DataOrFailure<json::Json> call(const std::string& action, FreeVpnRequestArgs args = {}) {
    return await(toolkit::async::Future<DataOrFailure<json::Json>>(
        freeVpnRequest(action, captureAccountRequestScope(MyApiAccountClient::instance()), nullptr, std::move(args))));
  }
};

TEST_F(FreeVpnRequestTest, SendsTheFreeTiersHeadersAndReadsTheData) {
  MyAPI::hooks().languageCode = [] { return std::string("de"); };
  MyAPI::setDraxoPortOverride("free", "2222");
  fake->on("GET", url("/free-vpn/status?x=1"), success(js(R"({"session":null})")));
  const DataOrFailure<json::Json> status = call("status", {.method = {}, .query = {{"x", "1"}}, .body = {}});
  ASSERT_TRUE(status.isSuccess()) << status.message().value_or("");
  EXPECT_EQ(*status.data(), js(R"({"session":null})"));
  const http::FakeRequest& sent = fake->requests().back();
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.headers.value("Accept-Language"), std::optional<std::string>("de"));
  EXPECT_EQ(sent.headers.value("X-Korvel-Capabilities"), std::optional<std::string>("draxo_extra_port"));
  EXPECT_EQ(sent.headers.value("X-Korvel-Draxo-Port"), std::optional<std::string>("2222"));

  fake->on("POST", url("/free-vpn/refresh"), success(json::Json::object()));
  EXPECT_TRUE(call("refresh", {.method = {}, .query = {}, .body = js(R"({"session_id":"s"})")}).isSuccess());
  EXPECT_EQ(fake->requests().back().method, "POST");

  // A configuration without data is an empty one; another action without data is a failure.
  fake->on("GET", url("/free-vpn/config"), http::FakeReply::json(200, js(R"({"status":"success"})")));
  EXPECT_EQ(*call("config").data(), json::Json::object());
  fake->on("GET", url("/free-vpn/capabilities"), http::FakeReply::json(200, js(R"({"status":"success"})")));
  EXPECT_EQ(freeErrorOf(call("capabilities")).reason, "free_unavailable");
}

TEST_F(FreeVpnRequestTest, RefusalsCarryTheBackendsReason) {
  struct Case {
    const char* name;
    http::FakeReply reply;
    std::string reason;
    std::optional<int> retryAfter;
  };
  std::vector<Case> cases;
  cases.push_back({"error object",
                   http::FakeReply::json(429, js(R"({"error":{"code":"free_busy","retry_after_s":30}})")), "free_busy",
                   30});
  cases.push_back({"error_code", http::FakeReply::json(409, js(R"({"status":"error","error_code":"free_no_seats"})")),
                   "free_no_seats", std::nullopt});
  cases.push_back(
      {"code", http::FakeReply::json(422, js(R"({"code":"free_validation"})")), "free_validation", std::nullopt});
  cases.push_back({"another device", http::FakeReply::json(409, js(R"({"error_code":"free_session_active"})")),
                   "free_session_other_device", std::nullopt});
  cases.push_back({"no reason", http::FakeReply::text(502, "bad gateway"), "free_unavailable", std::nullopt});
  cases.push_back(
      {"no answer", http::FakeReply::failure(http::FailureKind::connectionError), "free_network", std::nullopt});
  for (Case& c : cases) {
    fake->once("GET", url("/free-vpn/status"), std::move(c.reply));
    const DataOrFailure<json::Json> got = call("status");
    ASSERT_FALSE(got.isSuccess()) << c.name;
    EXPECT_EQ(freeErrorOf(got).reason, c.reason) << c.name;
    EXPECT_EQ(freeErrorOf(got).retryAfterSeconds, c.retryAfter) << c.name;
    EXPECT_TRUE(got.cause()) << c.name << ": the client's error is the cause";
  }
  const std::size_t sent = fake->requests().size();
  EXPECT_EQ(freeErrorOf(call("delete-everything")).reason, "free_invalid_action");
  EXPECT_EQ(fake->requests().size(), sent) << "no request for an unknown action";
}

TEST_F(FreeVpnRequestTest, AnAnswerAfterASignOutIsSuperseded) {
  fake->on("GET", url("/free-vpn/status"), success(js(R"({"session":null})")).after(std::chrono::seconds(1)));
  auto pending = freeVpnRequest("status", captureAccountRequestScope(MyApiAccountClient::instance()), nullptr);
  executor.advance(std::chrono::milliseconds(500));
  MyAPI::_clearTokensForAccountChange();
  const DataOrFailure<json::Json> got = await(toolkit::async::Future<DataOrFailure<json::Json>>(pending));
  EXPECT_EQ(got.message(), std::optional<std::string>("account_superseded"));
}

TEST(FreeVpnCapabilitiesPolicyTest, APolicyForEachCountryOrTheDefaultRetargeted) {
  const FreeVpnCapabilities caps = FreeVpnCapabilities::fromJson(js(R"({
      "domestic_profiles":[{"country_code":"DE","rules_version":"de-1","domains":["bund.de","bund.de","elster.de"]}],
      "default_domestic_profile":{"rules_version":"zz-1","domains":[]},
      "recommended_entry_city_id": 11})"));
  ASSERT_TRUE(caps.policyFor("DE"));
  EXPECT_EQ(*caps.policyFor("DE"), (FreeDomesticPolicy{"de-1", "DE", {"bund.de", "elster.de"}}));
  EXPECT_EQ(*caps.policyFor("FR"), (FreeDomesticPolicy{"zz-1", "FR", {}}));
  EXPECT_FALSE(caps.policyFor("fr"));
  EXPECT_FALSE(caps.policyFor("FRA"));
  EXPECT_EQ(caps.recommendedEntryCityId, 11);
  EXPECT_FALSE(FreeVpnCapabilities::fromJson(js(R"({"domestic_profiles":[]})")).policyFor("DE"));
}

TEST(FreeDomesticPolicyTest, ReadsOnlyValidPolicies) {
  EXPECT_TRUE(FreeDomesticPolicy::fromJson(js(R"({"version":"1","country_code":"DE","direct_domains":[]})")));
  for (const char* bad :
       {R"({"version":"","country_code":"DE","direct_domains":[]})",
        R"({"version":"1","country_code":"De","direct_domains":[]})", R"({"version":"1","country_code":"DE"})",
        R"({"version":"1","country_code":"DE","direct_domains":[""]})",
        R"({"version":"1","country_code":"DE","direct_domains":[7]})"}) {
    EXPECT_FALSE(FreeDomesticPolicy::fromJson(js(bad))) << bad;
  }
  json::Json many = js(R"({"version":"1","country_code":"DE"})");
  many["direct_domains"] = json::Json::array();
  for (int i = 0; i < 2001; ++i) many["direct_domains"].push_back("d" + std::to_string(i) + ".de");
  EXPECT_FALSE(FreeDomesticPolicy::fromJson(many)) << "more than 2000 domains";
  json::Json longName = js(R"({"version":"1","country_code":"DE"})");
  longName["direct_domains"] = json::Json::array({std::string(254, 'a')});
  EXPECT_FALSE(FreeDomesticPolicy::fromJson(longName));
}

}  // namespace
}  // namespace korvel::app
