// The renewal's own rules, apart from the driver: the periods per kind of service, the
// single-flight gate, the running-profile record, the stuck-tunnel watch and the marks of
// revision checks after a start.

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/services/draxo/renewal/draxo_renewal_gate.h"
#include "app/services/draxo/renewal/draxo_renewal_schedule.h"
#include "app/services/draxo/renewal/draxo_revision_marks.h"
#include "app/services/draxo/renewal/draxo_running_profile.h"
#include "app/services/draxo/renewal/draxo_stuck_watch.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/time/rfc3339.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::async::Future;
using toolkit::async::Completer;

TEST(DraxoRenewalSchedule, ThePeriodFollowsTheKindOfService) {
  const std::string company = "jh_" + std::string(32, 'a');
  struct Case {
    std::optional<std::string> id;
    time::Duration period;
  };
  const Case cases[] = {
      {"free:berlin", 120s},
      {company, 1800s},
      {"jh_" + std::string(32, 'A'), 21600s},  // upper-case hex is not a company id
      {"jh_" + std::string(31, 'a'), 21600s},
      {"jh_xyz", 21600s},
      {"1001", 21600s},
      {std::nullopt, 21600s},
      {"", 21600s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(renewalPeriodForService(c.id), c.period) << c.id.value_or("<none>");
  }
  EXPECT_EQ(renewalIntervalForService(std::string("free:berlin")), 21600s) << "the free period is the period's own";
}

class DraxoRenewalGateTest : public testing::AppLoopTest {
 protected:
  struct Pending {
    std::shared_ptr<Completer<std::string>> fetched = std::make_shared<Completer<std::string>>();
    int applies = 0;
  };
  Future<bool> run(Pending& p, std::function<bool()> current = [] { return true; }, bool applyAnswer = true) {
    return gate.apply([&p] { return p.fetched->future(); }, std::move(current),
                      [&p, applyAnswer](std::string envelope) {
                        ++p.applies;
                        EXPECT_EQ(envelope, "envelope");
                        return toolkit::async::makeReadyFuture(applyAnswer);
                      })
        .future();
  }
  DraxoRenewalGate gate;
};

TEST_F(DraxoRenewalGateTest, OneRenewalAtATime) {
  Pending first, second;
  Future<bool> a = run(first);
  EXPECT_TRUE(gate.busy());
  Future<bool> b = run(second);
  ASSERT_TRUE(b.isReady());
  EXPECT_FALSE(b.value()) << "a renewal in flight turns the second away at once";
  first.fetched->complete("envelope");
  EXPECT_TRUE(await(a));
  EXPECT_EQ(first.applies, 1);
  EXPECT_FALSE(gate.busy());
  Pending third;
  third.fetched->complete("envelope");
  EXPECT_TRUE(await(run(third))) << "the gate opens again";
}

TEST_F(DraxoRenewalGateTest, AnInvalidationDuringTheFetchKeepsTheEnvelopeFromTheRunner) {
  Pending p;
  Future<bool> a = run(p);
  gate.invalidate();
  p.fetched->complete("envelope");
  EXPECT_FALSE(await(a));
  EXPECT_EQ(p.applies, 0);
  EXPECT_FALSE(gate.busy());
}

TEST_F(DraxoRenewalGateTest, CurrencyIsTestedBeforeAndAfterEachStep) {
  struct Case {
    const char* name;
    int currentCalls;  // the call of the currency test from which it answers false
    int applies;
  };
  const Case cases[] = {{"not current at the start", 1, 0},
                        {"lost during the fetch", 2, 0},
                        {"lost during the apply", 3, 1}};
  for (const Case& c : cases) {
    Pending p;
    int calls = 0;
    Future<bool> r = run(p, [&calls, &c] { return ++calls < c.currentCalls; });
    p.fetched->complete("envelope");
    EXPECT_FALSE(await(r)) << c.name;
    EXPECT_EQ(p.applies, c.applies) << c.name;
    EXPECT_FALSE(gate.busy()) << c.name;
  }
}

TEST_F(DraxoRenewalGateTest, ARefusedApplyAndAFailedFetchReleaseTheGate) {
  Pending refused;
  refused.fetched->complete("envelope");
  EXPECT_FALSE(await(run(refused, [] { return true; }, false)));
  EXPECT_FALSE(gate.busy());

  Pending failing;
  Future<bool> r = run(failing);
  failing.fetched->completeError(std::make_exception_ptr(std::runtime_error("enrollment failed")));
  settle(r);
  EXPECT_TRUE(r.hasError()) << "the step's error passes on";
  EXPECT_FALSE(gate.busy());
}

TEST(DraxoRunningProfile, TheRecordKeepsTheServiceTheKeyAndTheExpiry) {
  const json::Json payload = {{"credential", {{"key_id", "k1"}, {"public_key", "ssh-ed25519 AAAA"}}},
                              {"expires_at", "2026-01-01T00:00:00Z"},
                              {"endpoint", {{"host", "192.0.2.1"}}}};
  const std::string text = runningProfileText("svc-1", payload);
  EXPECT_EQ(json::Json::parse(text), (json::Json{{"service", "svc-1"}, {"key_id", "k1"}, {"expires_at", "2026-01-01T00:00:00Z"}}));
  const std::optional<DraxoRunningProfile> read = readRunningProfile(text);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->service, "svc-1");
  EXPECT_EQ(read->keyId, "k1");
  EXPECT_EQ(read->expiresAt, time::parseRfc3339("2026-01-01T00:00:00Z"));

  const std::string bare = runningProfileText("svc-2", json::Json::object());
  EXPECT_EQ(json::Json::parse(bare), (json::Json{{"service", "svc-2"}, {"key_id", nullptr}, {"expires_at", nullptr}}));
}

TEST(DraxoRunningProfile, ReadingTakesOnlyAWellFormedBoundedRecord) {
  struct Case {
    std::string text;
    bool record;
    bool key;
    bool expiry;
  };
  const Case cases[] = {
      {R"({"service":"s","key_id":"k","expires_at":"2026-01-01T00:00:00Z"})", true, true, true},
      {R"({"service":"s","key_id":7,"expires_at":"yesterday"})", true, false, false},
      {R"({"service":"s","key_id":null,"expires_at":12})", true, false, false},
      {R"({"key_id":"k"})", false, false, false},
      {R"({"service":5})", false, false, false},
      {R"(["service"])", false, false, false},
      {R"({"service":"s","service":"t"})", false, false, false},
      {"not json", false, false, false},
      {R"({"service":")" + std::string(kMaxRunningProfileChars, 's') + R"("})", false, false, false},
  };
  for (const Case& c : cases) {
    const std::optional<DraxoRunningProfile> read = readRunningProfile(c.text);
    EXPECT_EQ(read.has_value(), c.record) << c.text.substr(0, 80);
    if (!read) continue;
    EXPECT_EQ(read->keyId.has_value(), c.key) << c.text;
    EXPECT_EQ(read->expiresAt.has_value(), c.expiry) << c.text;
  }
}

TEST(DraxoStuckWatch, RepairsTwoMinutesAfterTheFirstConnectingAndThenNotBeforeTwoMore) {
  const time::MonoTime t0{};
  struct Tick {
    int at;
    bool connecting;
    bool allowed;
    bool repair;
  };
  const Tick ticks[] = {
      {30, true, true, false},  {60, true, true, false},   {90, true, true, false},  {120, true, true, false},
      {150, true, true, true},  {180, true, true, false},  {240, true, true, false}, {270, true, true, true},
      {300, false, true, false}, {330, true, true, false}, {420, true, false, false}, {450, true, true, false},
      {570, true, true, true},
  };
  DraxoStuckWatch watch;
  for (const Tick& t : ticks) {
    EXPECT_EQ(watch.observe(t.connecting, t.allowed, t0 + std::chrono::seconds(t.at)), t.repair) << t.at << " s";
  }
}

TEST(DraxoRevisionMarks, ACheckAfterAStartIsDueOncePerInterval) {
  DraxoRevisionMarks marks;
  const time::MonoTime t0 = time::MonoTime{} + 1000s;
  EXPECT_TRUE(marks.due("s", t0, 600s));
  EXPECT_FALSE(marks.due("s", t0 + 599s, 600s));
  EXPECT_TRUE(marks.due("other", t0 + 1s, 600s)) << "marks are per service";
  EXPECT_TRUE(marks.due("s", t0 + 600s, 600s));
  EXPECT_FALSE(marks.due("s", t0 + 700s, 600s)) << "the due check moved the mark";
  EXPECT_TRUE(marks.due("s", t0 - 1s, 600s)) << "a mark in the future does not hold a check back";
}

}  // namespace
}  // namespace korvel::app
