// Analytics events and diagnostic reports against the local backend over real TLS: events
// acknowledged by id and counted once, signed sends only for the account that owns them,
// the batch's acknowledged and dropped ids with the server's client limits, and the
// per-attempt report for the account scope.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/services/analytics/diagnostic_event_journal.h"
#include "app/services/analytics/events_delivery.h"
#include "app/services/analytics/journal/analytics_queue_writer.h"
#include "app/services/analytics/journal/tests/journal_folder.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/analytics/vpn_diagnostics_delivery.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/analytics/telemetry_caps.h"
#include "app/utils/testing/access_token_of.h"
#include "lib/json/reader.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/analytics_routes.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::AnalyticsRoutes;

// An empty step for the writer: once it has run, the steps queued before it have run too.
toolkit::async::Task<> nothing() { co_return; }

json::Json event(const std::string& id, const std::string& name) { return {{"event_id", id}, {"name", name}}; }

class EventsDeliveryTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // The base class decides whether the test is active; TearDown checks the same flag, so what
    // was not set up is not undone.
    if (!active) return;
    // Set before anything is recorded, so the journal files land in this test's own folder, where
    // rejections() reads them.
    DiagnosticEventJournal::setSupportFolder([this] { return journalFiles.support; });
    AnalyticsQueueWriter::resetForTesting();
    TrialOfferAnalytics::reset();
  }
  void TearDown() override {
    // The caps are process-wide and the batch test changes them; left alone they would carry over
    // into later tests.
    TelemetryCaps::restoreDefaults();
    if (active) {
      AnalyticsQueueWriter::resetForTesting();
      TrialOfferAnalytics::reset();
      // The function set in SetUp captures this fixture and must be gone before the fixture is.
      // The writer is reset first, while the folder still resolves.
      DiagnosticEventJournal::setSupportFolder({});
    }
    SignedInTlsTest::TearDown();
  }
  // The "diagnostic_event_rejected" events recorded into a queue's journal file, by their
  // properties.
  std::vector<json::Json> rejections(const std::string& queue) {
    std::vector<json::Json> found;
    const std::string text = journalFiles.read(queue + ".jsonl");
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t lf = text.find('\n', start);
      // For a last line without a newline, lf is npos and the length becomes a huge number, which
      // substr cuts to the end of the text; the loop then stops below. A line that cannot be read
      // is passed over.
      const std::optional<json::Json> line = json::readBounded(text.substr(start, lf - start), 1 << 16);
      if (line && (*line)["name"] == kDiagnosticEventRejected) found.push_back((*line)["props"]);
      if (lf == std::string::npos) break;
      start = lf + 1;
    }
    return found;
  }
  testing::JournalFolder journalFiles;
  AnalyticsRoutes& routes() { return server->serviceApi().module<AnalyticsRoutes>(); }
  // The body of the latest request, or nothing when there was none or it cannot be read as JSON.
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
  // Two requests went out with the same event id, so the backend counts one.
  EXPECT_EQ(routes().counted()["app_open"], 1);

  routes().setUnsupported({"odd_event"});
  EXPECT_TRUE(wait(sendAnonymousEvent("dev-1", event("e-2", "odd_event")))) << "a dropped event is dealt with";
  // Neither accepted nor dropped: the send answers false, which tells the caller that the event is
  // not dealt with.
  server->setRoute("POST", "/events", R"({"status":"success","data":{"accepted":0}})");
  EXPECT_FALSE(wait(sendAnonymousEvent("dev-1", event("e-3", "app_open"))));
}

TEST_F(EventsDeliveryTlsTest, ATrialOfferEventGoesOnlyUnderItsOwnersToken) {
  // Cleared so that the check for no requests below speaks of this send alone.
  server->clearRequests();
  EXPECT_FALSE(wait(sendTrialOfferEvent("someone-else", event("t-1", "trial_offer_shown"))));
  EXPECT_TRUE(server->requests().empty()) << "another account's event is not sent";

  EXPECT_TRUE(wait(sendTrialOfferEvent(kOwner, event("t-1", "trial_offer_shown"))));
  EXPECT_EQ(server->requests().back().header("Authorization"), "Bearer " + *MyAPI::accessToken);
  EXPECT_FALSE(lastBody()->contains("device_id")) << "no device id known";
  EXPECT_EQ(routes().countedSigned(), 1);

  // The token stays the same, but the remembered id takes its place as the owner, so an event
  // queued under the earlier owner is refused from here on.
  MyAPI::rememberTrialAnalyticsOwner("client-77");
  EXPECT_EQ(MyAPI::trialAnalyticsOwner(), std::optional<std::string>("client-77"));
  EXPECT_FALSE(wait(sendTrialOfferEvent(kOwner, event("t-2", "trial_offer_shown"))))
      << "the account's client id is the owner now";
  // Adopting new tokens ends the hold of the remembered id: the owner is 2002 from the new token
  // and no longer client-77.
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), "rt-2");
  EXPECT_EQ(MyAPI::trialAnalyticsOwner(), std::optional<std::string>("2002")) << "a new revision: the token's owner";
  MyAPI::accessToken.reset();
  EXPECT_EQ(MyAPI::trialAnalyticsOwner(), std::nullopt);
}

TEST_F(EventsDeliveryTlsTest, ABatchAnswersTheIdsDealtWithAndAdoptsTheLimits) {
  routes().setUnsupported({"odd_event"});
  // 60 is the lowest cap that TelemetryCaps adopts; a smaller number other than 0 would leave the
  // default of 300 and the check below would fail.
  routes().setClientLimits({{"name_per_minute", 60}});
  // The fourth event has no name and spoils the whole batch, so not even d-1 is answered. The
  // three others are sent again on their own.
  const std::vector<json::Json> batch{event("d-1", "api_request_finished"), event("d-2", "odd_event"),
                                      event("d-3", "odd_event"), json::Json{{"event_id", "d-4"}}};
  // The backend refuses a batch with an unnamed event as a whole.
  EXPECT_TRUE(wait(sendDiagnosticBatch(kOwner, "dev-1", batch)).empty());
  const std::vector<json::Json> valid(batch.begin(), batch.begin() + 3);
  const std::set<std::string> done = wait(sendDiagnosticBatch(kOwner, "dev-1", valid));
  // d-1 was accepted and the two odd events were dropped; both outcomes count as dealt with, so
  // none of the three needs sending again.
  EXPECT_EQ(done, (std::set<std::string>{"d-1", "d-2", "d-3"}));
  EXPECT_EQ(TelemetryCaps::namePerMinute(), 60);
  // The rejection is written to the journal separately from the send's answer, so the file may lag
  // behind it.
  ASSERT_TRUE(pumpUntil([&] { return !rejections("account_" + kOwner).empty(); }));
  const std::vector<json::Json> rejected = rejections("account_" + kOwner);
  ASSERT_EQ(rejected.size(), 1u) << "one for the batch, in the owner's queue";
  EXPECT_EQ(rejected[0]["reason"], "server_event_not_supported");
  // d-2 and d-3 were dropped for the same reason and are reported together, as one event with a
  // count of 2.
  EXPECT_EQ(rejected[0]["occurrence_count"], 2);
  EXPECT_EQ(rejected[0]["ok"], false);

  routes().setUnsupported({kDiagnosticEventRejected});
  wait(sendDiagnosticBatch(std::nullopt, "dev-1", {event("r-1", kDiagnosticEventRejected)}));
  EXPECT_EQ(server->requests().back().header("Authorization"), "") << "the anonymous queue";
  // Lets the writer finish what the send may have queued. Without it the check below could pass
  // merely because a rejection had not been written yet.
  pump(AnalyticsQueueWriter::serialize(&nothing));
  EXPECT_TRUE(rejections("anonymous").empty()) << "rejections never cause another";

  server->clearRequests();
  // The owner does not match the signed-in account, so the batch comes back with no ids and
  // nothing reaches the server.
  EXPECT_TRUE(wait(sendDiagnosticBatch("someone-else", "dev-1", valid)).empty());
  EXPECT_TRUE(server->requests().empty());

  // Back to 300 first, so that a cap of 60 adopted from the next reply would show.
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
  // Captured before the new tokens are adopted, so by the time a-3 is sent it belongs to the
  // account that was left.
  const AccountRequestScope before = captureAccountRequestScope(MyApiAccountClient::instance());
  MyAPI::_adoptTokens(testing::accessTokenOf("2002", std::chrono::hours(1)), "rt-2");
  wait(postVpnDiagnostics({{"attempt_id", "a-3"}}, {.accountScope = before}));
  // The bytes ff fe are not valid UTF-8, so the report cannot be written as JSON.
  wait(postVpnDiagnostics({{"attempt_id", std::string("\xff\xfe")}}, {}));
  // One check covers the three sends since the requests were cleared; a single request from any of
  // them fails it.
  EXPECT_TRUE(server->requests().empty()) << "not current, another account's scope, or not JSON: nothing sent";
}

}  // namespace
}  // namespace korvel::app
