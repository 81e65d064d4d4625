// Which past-due services the prompt offers help for, paired with which subscription, in
// which order, and the dismissals that keep it away for 24 hours (on virtual time, with the
// preferences in memory).

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/services/checkout/past_due/past_due_dismissals.h"
#include "app/services/checkout/past_due/past_due_prompt.h"
#include "app/services/preferences/preferences.h"
#include "lib/json/reader.h"
#include "lib/time/iso8601.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;

// Builds a service by parsing JSON, so the model's own reading is part of each test. The defaults
// already make a past-due candidate, and changes replaces or adds members by key: {{"access",
// "guest"}} leaves the past-due issue in place and turns only the access.
ActiveServicePtr service(const std::string& id, json::Json changes = json::Json::object()) {
  json::Json record{{"id", id}, {"vpn_tier", "personal"}, {"location", "Oslo, NO"}, {"billing_issue", "past_due"}};
  record.update(changes);
  return ActiveService::fromJson(record);
}

// By default the record is past due, managed by the gateway, and can be rebound but not paid once.
// The parsed result is dereferenced without a check, so changes must leave a record that fromJson
// accepts.
RecurringSubscription subscription(std::int64_t id, std::int64_t serviceId, json::Json changes = json::Json::object()) {
  json::Json record{{"id", id},       {"status", "past_due"}, {"managed_by", "gateway"}, {"service_id", serviceId},
                    {"provider", "payssion"}, {"resubscribe_required", true}, {"can_pay_renewal", false}};
  record.update(changes);
  return *RecurringSubscription::fromJson(record);
}

TEST(PastDuePromptTest, OnlyPaidServicesOfTheAccountsOwnArePastDueCandidates) {
  struct Case {
    const char* name;
    ActiveServicePtr service;
    bool candidate;
  };
  // The refused rows keep the past-due issue unless the issue is what they vary, so a refusal
  // comes from the named difference. The two "free:" rows keep the tier "personal", which shows
  // that the id alone rules them out.
  const std::vector<Case> cases = {
      {"own past-due service", service("11"), true},
      {"no billing issue", service("12", {{"billing_issue", ""}}), false},
      {"another billing issue", service("13", {{"billing_issue", "card_expiring"}}), false},
      {"guest seat", service("14", {{"access", "guest"}}), false},
      {"corporate service", service("15", {{"access", "corporate"}, {"corporate_organization_id", "org-1"}}), false},
      {"outside server", service("16", {{"access", "external"}}), false},
      {"free tier", service("17", {{"vpn_tier", "free"}}), false},
      {"saved free service", service("free:saved", {{"vpn_tier", "personal"}}), false},
      {"free service id", service("free:nl", {{"vpn_tier", "personal"}}), false},
      {"shared seat", service("18", {{"vpn_tier", "shared"}}), true},
  };
  for (const Case& c : cases) EXPECT_EQ(PastDuePrompt::isCandidate(*c.service), c.candidate) << c.name;
}

TEST(PastDuePromptTest, ASubscriptionCoversAServiceByItsServiceItsRenewalOrItsList) {
  const ActiveServicePtr s = service("21");
  EXPECT_EQ(PastDuePrompt::_subscriptionOf(*s, {subscription(1, 21)})->id, 1);
  // The service id 0 rules out a direct match, leaving the renewal service 21 as the link; the
  // next case does the same with the list {5, 21}.
  EXPECT_EQ(PastDuePrompt::_subscriptionOf(*s, {subscription(2, 0, {{"renewal_service_id", 21}})})->id, 2);
  EXPECT_EQ(PastDuePrompt::_subscriptionOf(*s, {subscription(3, 0, {{"service_ids", {5, 21}}})})->id, 3);
  EXPECT_FALSE(PastDuePrompt::_subscriptionOf(*s, {subscription(4, 21, {{"status", "active"}})}));
  EXPECT_FALSE(PastDuePrompt::_subscriptionOf(*s, {subscription(5, 21, {{"managed_by", "apple"}})}));
  // Subscription 6 covers the service but is not the gateway's, so the search must go on past it;
  // 7 and 8 both match and the earlier wins.
  EXPECT_EQ(PastDuePrompt::_subscriptionOf(*s, {subscription(6, 21, {{"managed_by", "apple"}}), subscription(7, 21), subscription(8, 21)})->id, 7)
      << "the first that matches";
}

TEST(PastDuePromptTest, EntriesThatCanBeReboundComeFirstThenTheServiceListOrder) {
  const ActiveServiceList services = {service("31"), service("32"), service("33"), service("34", {{"access", "guest"}}),
                                      service("35")};
  // Traced with a renewal page: 31 can only be paid once, 32 only rebound, 35 both, 33 neither,
  // and 34 is no candidate. The rebind group is 32, 35 and the rest is 31, giving 32, 35, 31
  // although 31 stands first in the services.
  const std::vector<RecurringSubscription> subscriptions = {
      subscription(1, 31, {{"resubscribe_required", false}, {"can_pay_renewal", true}}),  // pay once only
      subscription(2, 32),                                                                // rebind
      subscription(3, 33, {{"resubscribe_required", false}}),                             // neither: skipped
      subscription(4, 34),                                                                // a guest seat: skipped
      subscription(5, 35, {{"can_pay_renewal", true}, {"renewal_service_id", 77}}),        // both
  };
  const std::vector<PastDueEntry> entries = PastDuePrompt::entries(services, subscriptions, true);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].service->id(), "32");
  EXPECT_EQ(entries[1].service->id(), "35");
  EXPECT_EQ(entries[2].service->id(), "31");
  EXPECT_TRUE(entries[1].canRebind && entries[1].canPayOnce);
  EXPECT_FALSE(entries[2].canRebind);
  EXPECT_EQ(entries[1].renewalServiceId(), "77") << "the renewal service when it names one";
  EXPECT_EQ(entries[2].renewalServiceId(), "31") << "else the service itself";

  // Without a renewal page to open, paying once is no remedy: the service that offered only
  // that drops out, the one that offered both keeps the rebind alone.
  const std::vector<PastDueEntry> unopenable = PastDuePrompt::entries(services, subscriptions, false);
  ASSERT_EQ(unopenable.size(), 2u);
  EXPECT_EQ(unopenable[0].service->id(), "32");
  EXPECT_EQ(unopenable[1].service->id(), "35");
  EXPECT_TRUE(unopenable[1].canRebind);
  EXPECT_FALSE(unopenable[1].canPayOnce);
}

TEST(PastDuePromptTest, AccessUntilIsTheServicesDateElseTheSubscriptions) {
  const std::vector<RecurringSubscription> subscriptions = {subscription(1, 41, {{"access_until", "2027-03-01T00:00:00Z"}}),
                                                            subscription(2, 42, {{"access_until", "2027-03-01T00:00:00Z"}})};
  // The date of 41 is a month earlier than its subscription's, so the result shows that the
  // service's date takes precedence, not the later one. For 42 the text "soon" does not parse and
  // the subscription's date fills in.
  const std::vector<PastDueEntry> entries = PastDuePrompt::entries(
      {service("41", {{"access_until", " 2027-02-01 10:00:00Z "}}), service("42", {{"access_until", "soon"}})}, subscriptions, true);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].accessUntil, time::parseIso8601("2027-02-01T10:00:00Z")) << "trimmed, a blank for the T";
  EXPECT_EQ(entries[1].accessUntil, time::parseIso8601("2027-03-01T00:00:00Z")) << "unreadable: the subscription's";
}

// The dismissals singleton and the preferences storage outlive a single test, so both are put back
// before and after each one; otherwise stamps or the loaded state would leak into the next test.
class PastDueDismissalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed start of 20000 days after the clock's epoch keeps the stamps independent of the day
    // the tests run.
    clock.setWallTime(time::WallTime(std::chrono::hours(24 * 20000)));
    Preferences::setStorage(nullptr);
    PastDueDismissals::instance().reset();
  }
  void TearDown() override {
    PastDueDismissals::instance().reset();
    Preferences::setStorage(nullptr);
  }
  // Runs the virtual executor until the future is ready, for at most 5 virtual seconds. The ASSERT
  // leaves only this helper, so the calling test goes on after a timeout.
  void done(async::Future<void> f) { ASSERT_TRUE(executor.advanceUntil([&] { return f.isReady(); }, 5s)); }
  // Reads the preference itself instead of asking PastDueDismissals, so tests see what was written
  // and not just the stamps in memory. Nothing stored gives nullopt.
  std::optional<json::Json> stored() {
    auto prefs = Preferences::getInstance();
    executor.advanceUntil([&] { return prefs.isReady(); }, 5s);
    std::optional<std::string> text = prefs.value()->getString(kPastDueDismissedPreference);
    if (!text) return std::nullopt;
    return json::readBounded(*text, 1 << 16);
  }
  // Plants raw text under the dismissals' key. It has to run before load() to have an effect,
  // since a later load does not read again.
  void store(const std::string& text) {
    auto prefs = Preferences::getInstance();
    executor.advanceUntil([&] { return prefs.isReady(); }, 5s);
    auto writing = prefs.value()->setString(kPastDueDismissedPreference, text);
    executor.advanceUntil([&] { return writing.isReady(); }, 5s);
  }
  PastDueEntry entry(const std::string& id) { return PastDueEntry{.service = service(id)}; }

  // The declaration order matters: the executor refers to the clock and the scope to the executor,
  // and members are destroyed in reverse. TearDown runs before that, while all three still exist.
  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  async::Executor::Scope scope{executor};
};

TEST_F(PastDueDismissalsTest, LaterHidesTheServicesForADayAndIsStoredAsMilliseconds) {
  PastDueDismissals& d = PastDueDismissals::instance();
  done(d.load());
  done(d.dismiss({entry("51"), entry("52")}));
  EXPECT_TRUE(d.isHidden("51"));
  EXPECT_TRUE(d.isHidden("52"));
  EXPECT_FALSE(d.isHidden("53"));
  const std::optional<json::Json> saved = stored();
  ASSERT_TRUE(saved);
  // The clock has not been advanced by the test since the dismissal, so both services must carry
  // exactly this stamp.
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallNow().time_since_epoch()).count();
  EXPECT_EQ(*saved, (json::Json{{"51", now}, {"52", now}}));
  EXPECT_TRUE(d.visible({entry("51"), entry("52")}).empty());
  // Checks both sides of the limit: at 23:59:59 the service is still hidden, and one second later,
  // at exactly 24 hours, it is not.
  executor.advance(24h - 1s);
  EXPECT_TRUE(d.isHidden("51"));
  executor.advance(1s);
  EXPECT_FALSE(d.isHidden("51")) << "24 hours old is no longer hidden";
}

TEST_F(PastDueDismissalsTest, WhenOneServiceIsNoLongerHiddenEveryEntryIsShownAgain) {
  PastDueDismissals& d = PastDueDismissals::instance();
  done(d.load());
  done(d.dismiss({entry("61")}));
  // 61 is stamped at hour 0 and 62 at hour 20. At hour 25 the stamps are 25 and 5 hours old, so 62
  // alone would still be hidden, yet visible() returns both entries.
  executor.advance(20h);
  done(d.dismiss({entry("62")}));
  EXPECT_TRUE(d.visible({entry("61"), entry("62")}).empty());
  executor.advance(5h);
  EXPECT_EQ(d.visible({entry("61"), entry("62")}).size(), 2u) << "61 ran out, so both show";
  // This write at hour 25 keeps 62, adds 63 and drops 61, hence two stored stamps and not three.
  done(d.dismiss({entry("63")}));
  EXPECT_EQ(stored()->size(), 2u) << "the stamp that ran out is dropped when stamps are written";
}

TEST_F(PastDueDismissalsTest, StoredStampsAreReadBackOnce) {
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallNow().time_since_epoch()).count();
  // 71 is one hour old and 76 two days. The 23 digits of 75 exceed a 64-bit integer, whose largest
  // value has 19. One bad member does not spoil the others.
  store(json::Json{{"71", now - 3600 * 1000},
                   {"72", std::to_string(now)},
                   {"73", "soon"},
                   {"74", 1.5},
                   {"75", "99999999999999999999999"},
                   {"76", now - 2 * 24 * 3600 * 1000LL}}
            .dump());
  PastDueDismissals& d = PastDueDismissals::instance();
  done(d.load());
  EXPECT_TRUE(d.loaded());
  EXPECT_TRUE(d.isHidden("71"));
  EXPECT_TRUE(d.isHidden("72")) << "an integer in text form";
  EXPECT_EQ(d.stamps().count("73"), 0u) << "not an integer";
  EXPECT_EQ(d.stamps().count("74"), 0u);
  EXPECT_EQ(d.stamps().count("75"), 0u) << "out of range";
  EXPECT_FALSE(d.isHidden("76")) << "read, but two days old";

  // Had the second load read this text, nothing in it could have supplied a stamp; 71 staying
  // hidden shows the first stamps are kept.
  store("not json");
  done(d.load());  // once per process: the new text is not read
  EXPECT_TRUE(d.isHidden("71"));
}

TEST_F(PastDueDismissalsTest, UnreadableStoredTextLeavesTheStampsAsTheyWere) {
  store("{not json");
  PastDueDismissals& d = PastDueDismissals::instance();
  done(d.load());
  // A load that finds unreadable text still counts as done.
  EXPECT_TRUE(d.loaded());
  EXPECT_TRUE(d.stamps().empty());
}

}  // namespace
}  // namespace korvel::app
