// The recorder on virtual time with the real journal writer: how an event is stamped, which
// queue it goes to for each account state, the pending list and its rules, app opens, the
// one-time first open delivered once to the test backend, the purchase and trial-offer
// properties, sign-in failures and native notice facts.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/analytics/nopay/nopay_correlation.h"
#include "app/services/analytics/recorder/pending_events.h"
#include "app/services/analytics/recorder/tests/recorder_world.h"
#include "app/services/checkout/trial_offer.h"
#include "lib/crypto/uuid.h"
#include "lib/json/writer.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {
namespace {

using toolkit::async::Future;

class RecorderTest : public testing::RecorderWorld {
 protected:
  static inline const std::string kOwner = "1001";

  void record(Future<void> f) { (void)await(f); }
  std::vector<std::string> names(const std::vector<json::Json>& records) {
    std::vector<std::string> out;
    for (const json::Json& r : records) out.push_back(r.value("name", std::string()));
    return out;
  }
  std::int64_t nowMs() { return time::toUnixMillis(clock.wallNow()); }
};

TEST_F(RecorderTest, AnEventIsStampedFilteredAndCarriesTheContext) {
  clock.advance(std::chrono::milliseconds(1234567));
  const json::Json props = {{"kept", "x"}, {"empty", ""}, {"none", nullptr}, {"zero", 0}, {"no", false}};
  record(TrialOfferAnalytics::recordAnywhere("probe_done", props));
  const std::vector<json::Json> anonymous = queue("anonymous");
  ASSERT_EQ(anonymous.size(), 1u);
  const json::Json& e = anonymous[0];
  std::vector<std::string> keys;
  for (auto it = e.begin(); it != e.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"event_id", "name", "ts", "props"}));
  EXPECT_TRUE(crypto::isUuidV4Text(e["event_id"].get<std::string>()));
  EXPECT_EQ(e["name"], "probe_done");
  EXPECT_EQ(e["ts"], nowMs());
  const json::Json& p = e["props"];
  EXPECT_EQ(p["kept"], "x");
  EXPECT_EQ(p["zero"], 0);
  EXPECT_EQ(p["no"], false);
  EXPECT_FALSE(p.contains("empty"));
  EXPECT_FALSE(p.contains("none"));
  EXPECT_EQ(p.value("session_id", std::string()), diagnosticSessionId());
  EXPECT_FALSE(p.contains("attempt_id")) << "outside any attempt";

  signIn(kOwner);
  record(TrialOfferAnalytics::recordEvent("routed", {{"screen", ""}}));
  const std::vector<json::Json> routed = queue("account_" + kOwner);
  ASSERT_EQ(routed.size(), 1u);
  EXPECT_EQ(routed[0]["props"].value("screen", std::string("absent")), "")
      << "the context is merged unfiltered when routed: an unset screen is the empty text";
  EXPECT_EQ(routed[0]["props"].value("session_id", std::string()), diagnosticSessionId());
  signOut();

  record(TrialOfferAnalytics::recordAnywhere("app_error", {{"source", "handled_failure"}, {"error_code", "net_timedOut"}}));
  const json::Json error = queue("anonymous").back()["props"];
  EXPECT_EQ(error["code"], "net_timedOut");
  EXPECT_EQ(error["where"], "data_or_failure");
}

TEST_F(RecorderTest, TheAttemptIdReachesWorkStartedInsideTheAttemptOnly) {
  signIn(kOwner);
  std::optional<Future<void>> later;
  std::optional<toolkit::async::Timer> timer;
  inDiagnosticAttempt("attempt-a", [&] {
    record(TrialOfferAnalytics::recordEvent("checkout_attempt_started", {{"method", "card"}}));
    timer.emplace(std::chrono::seconds(5), [&] { later = TrialOfferAnalytics::recordEvent("checkout_attempt_order_created", {}); });
    return 0;
  });
  record(TrialOfferAnalytics::recordEvent("outside", {}));
  clock.advance(std::chrono::seconds(6));
  ASSERT_TRUE(later.has_value());
  record(*later);
  const std::vector<json::Json> events = queue("account_" + kOwner);
  ASSERT_EQ(names(events), (std::vector<std::string>{"checkout_attempt_started", "outside", "checkout_attempt_order_created"}));
  EXPECT_EQ(events[0]["props"]["attempt_id"], "attempt-a");
  EXPECT_FALSE(events[1]["props"].contains("attempt_id"));
  EXPECT_EQ(events[2]["props"]["attempt_id"], "attempt-a") << "a timer armed inside the attempt";
}

TEST_F(RecorderTest, EachEntryPointRoutesByTheAccountItFinds) {
  enum class Account { signedOut, owner, tokenWithoutOwner };
  enum class Entry { event, anywhere, forOwner77, forNoOwner };
  struct Case {
    const char* name;
    Account account;
    Entry entry;
    const char* queue;  // "pending", or "" for dropped
  };
  const Case cases[] = {
      {"signed out: recordEvent drops", Account::signedOut, Entry::event, ""},
      {"signed out: recordAnywhere is anonymous", Account::signedOut, Entry::anywhere, "anonymous"},
      {"signed out: an owner given still gets it", Account::signedOut, Entry::forOwner77, "account_77"},
      {"signed out: no owner given drops", Account::signedOut, Entry::forNoOwner, ""},
      {"signed in: recordEvent to the owner", Account::owner, Entry::event, "account_1001"},
      {"signed in: recordAnywhere to the owner", Account::owner, Entry::anywhere, "account_1001"},
      {"signed in: the given owner wins", Account::owner, Entry::forOwner77, "account_77"},
      {"signed in: no owner given waits as pending", Account::owner, Entry::forNoOwner, "pending"},
      {"owner unreadable: recordEvent waits", Account::tokenWithoutOwner, Entry::event, "pending"},
      {"owner unreadable: recordAnywhere waits", Account::tokenWithoutOwner, Entry::anywhere, "pending"},
  };
  for (const Case& c : cases) {
    MyAPI::reset();
    TrialOfferAnalytics::reset();
    AnalyticsQueueWriter::resetForTesting();
    (void)await(prefs()->clear());
    std::filesystem::remove_all(folder.folder);
    if (c.account == Account::owner) signIn(kOwner);
    if (c.account == Account::tokenWithoutOwner) signIn("");
    const json::Json props = {{"case", c.name}};
    switch (c.entry) {
      case Entry::event: record(TrialOfferAnalytics::recordEvent("e", props)); break;
      case Entry::anywhere: record(TrialOfferAnalytics::recordAnywhere("e", props)); break;
      case Entry::forOwner77: record(TrialOfferAnalytics::recordEventForOwner("77", "e", props)); break;
      case Entry::forNoOwner: record(TrialOfferAnalytics::recordEventForOwner(std::nullopt, "e", props)); break;
    }
    int written = 0;
    for (const std::string q : {"anonymous", "account_1001", "account_77"}) {
      const std::vector<json::Json> records = queue(q);
      written += static_cast<int>(records.size());
      EXPECT_EQ(records.size(), q == c.queue ? 1u : 0u) << c.name << ": " << q;
    }
    const std::vector<std::string> pending = list(TrialOfferAnalytics::kPendingKey);
    EXPECT_EQ(pending.size(), std::string(c.queue) == "pending" ? 1u : 0u) << c.name;
    if (std::string(c.queue).empty()) {
      EXPECT_EQ(written + static_cast<int>(pending.size()), 0) << c.name << ": nothing written";
    }
  }
}

TEST_F(RecorderTest, APendingEventJoinsItsOwnerOnceKnownAndNeverSurvivesASignOut) {
  signIn("");
  const int revision = MyAPI::accountRevision().value();
  record(TrialOfferAnalytics::recordEvent("trial_offer_loaded", {{"n", 1}}));
  std::vector<std::string> pending = list(TrialOfferAnalytics::kPendingKey);
  ASSERT_EQ(pending.size(), 1u);
  const json::Json entry = *json::readBounded(pending[0], 1 << 20);
  EXPECT_EQ(entry["rev"], revision);
  EXPECT_EQ(entry["pid"], TrialOfferAnalytics::processTag());
  EXPECT_EQ(entry["event"]["props"]["session_id"], diagnosticSessionId()) << "routed with its context";

  // The account's client id arrives in the same session: the next delivery files it.
  MyAPI::rememberTrialAnalyticsOwner("2002");
  record(TrialOfferAnalytics::flush());
  EXPECT_TRUE(list(TrialOfferAnalytics::kPendingKey).empty());
  EXPECT_EQ(events().counted()["trial_offer_loaded"], 1) << "delivered under the owner";

  // Another event waits; a sign-out removes it unsent.
  MyAPI::reset();
  TrialOfferAnalytics::reset();
  signIn("");
  record(TrialOfferAnalytics::recordEvent("trial_offer_loaded", {{"n", 2}}));
  ASSERT_EQ(list(TrialOfferAnalytics::kPendingKey).size(), 1u);
  signOut();
  executor.runUntilIdle();
  EXPECT_TRUE(list(TrialOfferAnalytics::kPendingKey).empty());
  record(TrialOfferAnalytics::flush());
  EXPECT_EQ(events().counted()["trial_offer_loaded"], 1) << "the second never went out";
}

TEST_F(RecorderTest, APendingEntryIsAcceptedForThisProcessAtItsRevisionOrForAnEarlierOneUntilTheAccountMoves) {
  const json::Json event = {{"event_id", "e"}, {"name", "n"}, {"ts", 1}, {"props", json::Json::object()}};
  const std::string mine = pendingEntryText(event, 5, "me");
  const std::string mineOld = pendingEntryText(event, 4, "me");
  const std::string earlier = pendingEntryText(event, 1, "before");
  struct Case {
    const char* name;
    PendingAcceptance acceptance;
    std::vector<std::string> expected;
  };
  const std::string eventText = json::writeCompact(event, json::Utf8Policy::RefuseInvalid).value();
  const Case cases[] = {
      {"this process, same revision", {5, "me", std::nullopt}, {eventText}},
      {"the restored session still current", {5, "me", 5}, {eventText, eventText}},
      {"signed in since the restore", {6, "me", 5}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(acceptedPendingEvents({mine, mineOld, earlier, "not json", "[1]", R"({"pid":"me","rev":5,"event":1})"},
                                    c.acceptance),
              c.expected)
        << c.name;
  }
}

TEST_F(RecorderTest, WarmOpensAreCountedAtMostEveryHalfHourAndColdOnesAlways) {
  record(TrialOfferAnalytics::recordAppOpen(false));
  clock.advance(std::chrono::minutes(10));
  record(TrialOfferAnalytics::recordAppOpen(false));
  clock.advance(std::chrono::minutes(21));
  record(TrialOfferAnalytics::recordAppOpen(false));
  clock.advance(std::chrono::minutes(1));
  record(TrialOfferAnalytics::recordAppOpen(true));
  record(TrialOfferAnalytics::flush());
  // What reached the backend, each event once (a delivery may repeat a batch).
  std::vector<bool> colds;
  std::set<std::string> seen;
  for (const json::Json& e : events().received()) {
    if (e["name"] == "app_open" && seen.insert(e["event_id"].get<std::string>()).second) {
      colds.push_back(e["props"]["cold"].get<bool>());
    }
  }
  EXPECT_EQ(colds, (std::vector<bool>{false, false, true})) << "10 minutes after: nothing; 31: warm; cold always";
}

TEST_F(RecorderTest, AnInterruptedFirstOpenIsCompletedWithTheSameEventAndDeliveredOnce) {
  const json::Json event = {{"event_id", "6f1c2a4e-8b3d-4c5e-9f70-112233445566"},
                            {"name", "first_open"},
                            {"ts", 42},
                            {"props", {{"platform", "windows"}}}};
  (void)await(prefs()->setString(TrialOfferAnalytics::kFirstOpenKey, json::Json{{"state", "pending"}, {"event", event}}.dump()));
  record(TrialOfferAnalytics::flush());
  const json::Json stored = *json::readBounded(*prefs()->getString(TrialOfferAnalytics::kFirstOpenKey), 1 << 16);
  EXPECT_EQ(stored["state"], "queued");
  EXPECT_EQ(stored["event"]["event_id"], event["event_id"]);
  record(TrialOfferAnalytics::recordAppOpen(true));
  record(TrialOfferAnalytics::flush());
  EXPECT_EQ(events().counted()["first_open"], 1);
  int sent = 0;
  for (const json::Json& e : events().received()) {
    if (e["name"] == "first_open") {
      EXPECT_EQ(e["event_id"], event["event_id"]) << "never a second id";
      ++sent;
    }
  }
  EXPECT_EQ(sent, 1);
  EXPECT_TRUE(TrialOfferAnalytics::firstOpenInProgress().is_null());
}

TEST_F(RecorderTest, TheFirstColdStartMakesOneFirstOpenWithoutContext) {
  record(TrialOfferAnalytics::recordAppOpen(true));
  record(TrialOfferAnalytics::recordAppOpen(true));
  std::vector<json::Json> firstOpens;
  for (const json::Json& e : events().received()) {
    if (e["name"] == "first_open") firstOpens.push_back(e);
  }
  ASSERT_EQ(firstOpens.size(), 1u);
  EXPECT_EQ(firstOpens[0]["props"]["platform"], "windows");
  EXPECT_FALSE(firstOpens[0]["props"].contains("session_id")) << "no diagnostic context";
  EXPECT_EQ(events().counted()["app_open"], 2);
}

TEST_F(RecorderTest, TrialOfferAndPurchaseEventsKeepTheirOwnProperties) {
  signIn(kOwner);
  TrialOffer offer;
  offer.days = 14;
  offer.months = 3;
  offer.checkoutCountry = " ir ";
  record(TrialOfferAnalytics::record("trial_offer_shown", offer, "purchase_page_card", std::string()));
  StoreVerificationObservation seen{.statusCode = 409, .response = "taken", .code = std::nullopt, .transport = "https"};
  record(TrialOfferAnalytics::recordPurchase("purchase_verified", "app.korvelvpn.shared.sub.q3.6months",
                                             {.detail = "", .ok = true, .reason = "", .verification = seen}));
  record(TrialOfferAnalytics::recordPurchase("purchase_initiated", "app.korvelvpn.subscription.month", {.detail = "web"}));
  record(TrialOfferAnalytics::recordEvent("purchase_page_opened", {}));
  const std::vector<json::Json> events = queue("account_" + kOwner);
  ASSERT_EQ(events.size(), 4u);
  const json::Json& trial = events[0]["props"];
  EXPECT_EQ(trial["placement"], "purchase_page_card");
  EXPECT_EQ(trial["offer_version"], "trial_welcome_v1");
  EXPECT_EQ(trial["product_id"], "gateway.subscription.3m");
  EXPECT_EQ(trial["trial_days"], 14);
  EXPECT_EQ(trial["term_months"], 3);
  EXPECT_EQ(trial["billing"], "gateway");
  EXPECT_EQ(trial["route"], "crypto_one_time");
  EXPECT_EQ(trial["reason"], "") << "not filtered";
  const json::Json& verified = events[1]["props"];
  EXPECT_EQ(verified["vpn_tier"], "shared");
  EXPECT_FALSE(verified.contains("detail")) << "an empty detail is left out";
  EXPECT_EQ(verified["reason"], "") << "the rest is not filtered";
  EXPECT_EQ(verified["verification_stage"], "checkout");
  EXPECT_EQ(verified["verification_http_status"], 409);
  EXPECT_EQ(verified["verification_response"], "taken");
  EXPECT_FALSE(verified.contains("verification_code"));
  EXPECT_EQ(verified["ok"], true);
  const json::Json& initiated = events[2]["props"];
  EXPECT_EQ(initiated["vpn_tier"], "personal");
  EXPECT_EQ(initiated["detail"], "web");
  EXPECT_FALSE(initiated.contains("ok"));
  EXPECT_FALSE(initiated.contains("elapsed_ms"));

  signOut();
  record(TrialOfferAnalytics::record("trial_offer_closed", offer));
  record(TrialOfferAnalytics::recordPurchase("purchase_initiated", "x"));
  EXPECT_EQ(queue("account_" + kOwner).size(), 4u) << "signed out: dropped";
  EXPECT_TRUE(queue("anonymous").empty());
}

TEST_F(RecorderTest, ASignInFailureCarriesACleanBoundedReasonAndTheTestDrivesCorrelation) {
  NopayCorrelation::attemptId = "nopay-7";
  NopayCorrelation::trialId = 9;
  NopayCorrelation::active = true;
  record(TrialOfferAnalytics::authFailed("login_failed", {{"step", "password"}}, "email", std::string(200, 'r')));
  record(TrialOfferAnalytics::authFailed("signup_failed", {}, "google", std::string()));
  record(TrialOfferAnalytics::authFailed("signup_failed", {}, "email", "user jo@mail.example exists"));
  NopayCorrelation::clear();
  const std::vector<json::Json> events = queue("anonymous");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]["props"]["reason"], std::string(80, 'r'));
  EXPECT_EQ(events[0]["props"]["method"], "email");
  EXPECT_EQ(events[0]["props"]["step"], "password");
  EXPECT_EQ(events[0]["props"]["nopay_attempt_id"], "nopay-7");
  EXPECT_EQ(events[0]["props"]["nopay_trial_id"], 9);
  EXPECT_EQ(events[0]["props"]["nopay_mode"], "nopay");
  EXPECT_EQ(events[1]["props"]["reason"], "unknown");
  EXPECT_EQ(events[2]["props"]["reason"], "user <email> exists") << "free text is cleaned";
}

TEST_F(RecorderTest, ACapturedRecorderFilesEventsAsTheAccountStoodWhenCaptured) {
  signIn(kOwner);
  const std::string scope = TrialOfferAnalytics::diagnosticRecorderScope();
  EXPECT_EQ(scope, "true|1001|" + std::to_string(MyAPI::accountRevision().value()) + "|" + TrialOfferAnalytics::processTag());
  DiagnosticRecorder captured = TrialOfferAnalytics::captureDiagnosticRecorder();
  signOut();
  DiagnosticRecorder signedOut = TrialOfferAnalytics::captureDiagnosticRecorder();
  signIn("2002");
  captured("api_request_finished", {{"status", 200}});
  signedOut("api_request_finished", {{"status", 500}});
  executor.runUntilIdle();
  ASSERT_EQ(queue("account_1001").size(), 1u) << "the account that made the request";
  EXPECT_EQ(queue("anonymous").size(), 1u);
  EXPECT_TRUE(queue("account_2002").empty());
  EXPECT_NE(TrialOfferAnalytics::diagnosticRecorderScope(), scope);
}

TEST_F(RecorderTest, ANativeNoticeFactIsWrittenDurablyWithItsOwnIdAndTimeOrRefused) {
  const std::string id = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
  struct Bad {
    const char* name;
    std::string id;
    std::string owner;
    std::string state;
    std::int64_t ts;
  };
  const Bad bad[] = {
      {"an owner with a leading zero", id, "01001", "os_submitted", 5},
      {"an owner of 20 digits", id, "12345678901234567890", "os_submitted", 5},
      {"a ts of 0", id, "1001", "os_submitted", 0},
      {"a state outside the list", id, "1001", "os_clicked", 5},
      {"an id that is no UUID", "fact-1", "1001", "os_submitted", 5},
  };
  for (const Bad& b : bad) {
    Future<void> f = settle(TrialOfferAnalytics::appendNativeNoticeFactDurably(b.id, b.owner, b.state, b.ts));
    ASSERT_TRUE(f.hasError()) << b.name;
    try {
      f.value();
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Invalid native notice fact") << b.name;
    }
  }
  EXPECT_TRUE(queue("account_1001").empty()) << "nothing written";

  record(TrialOfferAnalytics::appendNativeNoticeFactDurably(id, "1001", "os_submission_failed", 77));
  const std::vector<json::Json> written = queue("account_1001");
  ASSERT_EQ(written.size(), 1u);
  std::vector<std::string> keys;
  for (auto it = written[0].begin(); it != written[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"event_id", "ts", "name", "props"}));
  EXPECT_EQ(written[0]["event_id"], id);
  EXPECT_EQ(written[0]["ts"], 77);
  EXPECT_EQ(written[0]["name"], "app_error");
  const json::Json& p = written[0]["props"];
  EXPECT_EQ(p["action"], "blocked_os_notification");
  EXPECT_EQ(p["reason"], "os_submission_failed");
  EXPECT_EQ(p["code"], "os_submission_failed");
  EXPECT_EQ(p["where"], "blocked_os_notice");
  EXPECT_FALSE(p.contains("session_id")) << "no context";
}

}  // namespace
}  // namespace korvel::app
