// Analytics events and diagnostic reports against the local backend over real TLS: events
// acknowledged by id and counted once, signed sends only for the account that owns them,
// the batch's acknowledged and dropped ids with the server's client limits, and the
// per-attempt report for the account scope.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/services/analytics/events_delivery.h"
#include "app/services/analytics/vpn_diagnostics_delivery.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/quality/telemetry_caps.h"
#include "app/utils/testing/access_token_of.h"
#include "lib/json/reader.h"
#include "lib/log/capture.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/analytics_routes.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::AnalyticsRoutes;

json::Json event(const std::string& id, const std::string& name) { return {{"event_id", id}, {"name", name}}; }

class EventsDeliveryTlsTest : public testing::SignedInTlsTest {
 protected:
  void TearDown() override {
    TelemetryCaps::restoreDefaults();
    SignedInTlsTest::TearDown();
  }
  AnalyticsRoutes& routes() { return server->serviceApi().module<AnalyticsRoutes>(); }
  std::optional<json::Json> lastBody() {
    const auto seen = server->requests();
    return seen.empty() ? std::nullopt : json::readBounded(seen.back().body, 1 << 20);
  }
};

TEST_F(EventsDeliveryTlsTest, AnEventSentTwiceIsTakenTwiceAndCountedOnce) {
  EXPECT_TRUE(wait(sendAnonymousEvent("dev-1", event("e-1", "app_open"))));
  const auto sent = server->requests().back();
  EXPECT_EQ(sent.header("Authorization"), "") << "anonymous";
  EXPECT_EQ((*lastBody())["device_id"], "dev-1");
  EXPECT_TRUE(wait(sendAnonymousEvent("dev-1", event("e-1", "app_open")))) << "acknowledged again";
  EXPECT_EQ(routes().counted()["app_open"], 1);

  routes().setUnsupported({"odd_event"});
  EXPECT_TRUE(wait(sendAnonymousEvent("dev-1", event("e-2", "odd_event")))) << "a dropped event is dealt with";
  server->setRoute("POST", "/events", R"({"status":"success","data":{"accepted":0}})");
  EXPECT_FALSE(wait(sendAnonymousEvent("dev-1", event("e-3", "app_open"))));
}

TEST_F(EventsDeliveryTlsTest, ATrialOfferEventGoesOnlyUnderItsOwnersToken) {
  server->clearRequests();
  EXPECT_FALSE(wait(sendTrialOfferEvent("someone-else", event("t-1", "trial_offer_shown"))));
  EXPECT_TRUE(server->requests().empty()) << "another account's event is not sent";

  EXPECT_TRUE(wait(sendTrialOfferEvent(kOwner, event("t-1", "trial_offer_shown"))));
  EXPECT_EQ(server->requests().back().header("Authorization"), "Bearer " + *MyAPI::accessToken);
  EXPECT_FALSE(lastBody()->contains("device_id")) << "no device id known";
  EXPECT_EQ(routes().countedSigned(), 1);

  MyAPI::rememberTrialAnalyticsOwner("client-77");
  EXPECT_EQ(MyAPI::trialAnalyticsOwner(), std::optional<std::string>("client-77"));
  EXPECT_FALSE(wait(sendTrialOfferEvent(kOwner, event("t-2", "trial_offer_shown"))))
      << "the account's client id is the owner now";
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), "rt-2");
  EXPECT_EQ(MyAPI::trialAnalyticsOwner(), std::optional<std::string>("2002")) << "a new revision: the token's owner";
  MyAPI::accessToken.reset();
  EXPECT_EQ(MyAPI::trialAnalyticsOwner(), std::nullopt);
}

TEST_F(EventsDeliveryTlsTest, ABatchAnswersTheIdsDealtWithAndAdoptsTheLimits) {
  routes().setUnsupported({"odd_event"});
  routes().setClientLimits({{"name_per_minute", 60}});
  log::ScopedLogCapture capture;
  const std::vector<json::Json> batch{event("d-1", "api_request_finished"), event("d-2", "odd_event"),
                                      event("d-3", "odd_event"), json::Json{{"event_id", "d-4"}}};
  // The backend refuses a batch with an unnamed event as a whole.
  EXPECT_TRUE(wait(sendDiagnosticBatch(kOwner, "dev-1", batch)).empty());
  const std::vector<json::Json> valid(batch.begin(), batch.begin() + 3);
  const std::set<std::string> done = wait(sendDiagnosticBatch(kOwner, "dev-1", valid));
  EXPECT_EQ(done, (std::set<std::string>{"d-1", "d-2", "d-3"}));
  EXPECT_EQ(TelemetryCaps::namePerMinute(), 60);
  const auto lines = capture.formatted();
  const auto rejected = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("diagnostic_event_rejected") != std::string::npos && l.find("occurrence_count=2") != std::string::npos;
  });
  EXPECT_EQ(rejected, 1);

  routes().setUnsupported({kDiagnosticEventRejected});
  capture.clear();
  wait(sendDiagnosticBatch(std::nullopt, "dev-1", {event("r-1", kDiagnosticEventRejected)}));
  EXPECT_EQ(server->requests().back().header("Authorization"), "") << "the anonymous queue";
  for (const std::string& l : capture.formatted()) {
    EXPECT_EQ(l.find("diagnostic_event_rejected reason"), std::string::npos) << "rejections never cause another";
  }

  server->clearRequests();
  EXPECT_TRUE(wait(sendDiagnosticBatch("someone-else", "dev-1", valid)).empty());
  EXPECT_TRUE(server->requests().empty());

  TelemetryCaps::restoreDefaults();
  server->setRoute("POST", "/events", R"({"status":"success","client_limits":{"name_per_minute":60}})");
  EXPECT_TRUE(wait(sendDiagnosticBatch(kOwner, "dev-1", valid)).empty());
  EXPECT_EQ(TelemetryCaps::namePerMinute(), TelemetryCaps::kDefaultNamePerMinute) << "no data object: no limits";
}

TEST_F(EventsDeliveryTlsTest, TheAttemptReportGoesForItsScopeOnly) {
  wait(postVpnDiagnostics({{"attempt_id", "a-1"}, {"outcome", "timed_out"}}, {}));
  ASSERT_EQ(routes().diagnosticReports().size(), 1u);
  EXPECT_EQ(routes().diagnosticReports()[0]["attempt_id"], "a-1");
  EXPECT_EQ(server->requests().back().header("Authorization"), "Bearer " + *MyAPI::accessToken);

  server->clearRequests();
  wait(postVpnDiagnostics({{"attempt_id", "a-2"}}, {.isCurrent = [] { return false; }}));
  const AccountRequestScope before = captureAccountRequestScope(MyApiAccountClient::instance());
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), "rt-2");
  wait(postVpnDiagnostics({{"attempt_id", "a-3"}}, {.accountScope = before}));
  wait(postVpnDiagnostics({{"attempt_id", std::string("\xff\xfe")}}, {}));
  EXPECT_TRUE(server->requests().empty()) << "not current, another account's scope, or not JSON: nothing sent";
}

}  // namespace
}  // namespace korvel::app
