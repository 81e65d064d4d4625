/*
 * Checks the store review prompt at two levels. The fixture tests call StoreReview and read back
 * what it left in Preferences, on a virtual clock and executor; the plain tests work directly on a
 * StoreReviewState value, the blocker rules and the event properties. Preferences holds static
 * state, so the fixture sets its storage to null before and after each test. The calls are
 * asynchronous, so the executor is run to idle before a result is read.
 */
#include "app/services/store/review/store_review.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/preferences/preferences.h"
#include "app/services/store/review/store_review_blocker.h"
#include "app/services/store/review/store_review_event.h"
#include "app/services/store/review/store_review_state.h"
#include "lib/json/reader.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;

// The rating prompt's counting on a fresh device, on virtual time.
class StoreReviewTest : public ::testing::Test {
 protected:
  StoreReviewTest() { Preferences::setStorage(nullptr); }
  ~StoreReviewTest() override {
    // Lets work the test left queued finish while the executor is still alive and before the
    // storage changes, so that a late write does not reach the next test.
    executor.runUntilIdle();
    Preferences::setStorage(nullptr);
  }

  // The run to idle that makes value() ready also completes updates the test started earlier, so
  // tests may call this straight after them.
  StoreReviewState stored() {
    async::Future<std::shared_ptr<Preferences>> prefs = Preferences::getInstance();
    executor.runUntilIdle();
    return StoreReviewState::fromText(prefs.value()->getString(kStoreReviewStateKey));
  }
  // None means that no text is stored under the key, a difference stored() hides because it turns
  // missing text into a state.
  std::optional<json::Json> storedJson() {
    async::Future<std::shared_ptr<Preferences>> prefs = Preferences::getInstance();
    executor.runUntilIdle();
    const std::optional<std::string> text = prefs.value()->getString(kStoreReviewStateKey);
    if (!text) return std::nullopt;
    return json::readBounded(*text, 4096);
  }
  void run(async::Future<void> done) {
    executor.runUntilIdle();
    ASSERT_TRUE(done.isReady());
    EXPECT_FALSE(done.hasError());
  }

  // The order matters: the executor takes the clock and the scope takes the executor, and members
  // are destroyed in reverse.
  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  async::Executor::Scope scope{executor};
};

TEST_F(StoreReviewTest, ConnectsAreCountedAndNothingIsAskedWithoutAStore) {
  EXPECT_FALSE(StoreReview::storeBuild()) << "no store plug-in here";
  run(StoreReview::afterConnect([] { return true; }, true));
  const StoreReviewState first = stored();
  EXPECT_EQ(first.successes, 1);
  EXPECT_EQ(first.days.size(), 1u);
  ASSERT_TRUE(first.firstSuccess.has_value());

  clock.advance(1h);
  run(StoreReview::afterConnect([] { return true; }, false));
  const StoreReviewState failed = stored();
  EXPECT_EQ(failed.successes, 1) << "a failure counts no success";
  EXPECT_EQ(failed.firstSuccess, first.firstSuccess);
  EXPECT_EQ(failed.lastFailure, *first.firstSuccess + 3600 * 1000);
  EXPECT_EQ(failed.lastRequest, std::nullopt);
}

TEST_F(StoreReviewTest, TrafficCountsFromTwentyMebibytesAndKeepsTheLargestSession) {
  // 20 MiB is 20 * 1024 * 1024 = 20971520 bytes; this is one byte less.
  StoreReview::onSessionTraffic(20971519, [] { return true; });
  executor.runUntilIdle();
  EXPECT_EQ(storedJson(), std::nullopt) << "just below 20 MiB does nothing";

  // The smaller second session must not replace the larger first one, and the two together leave
  // one success, not two.
  StoreReview::onSessionTraffic(25000000, [] { return true; });
  StoreReview::onSessionTraffic(21000000, [] { return true; });
  executor.runUntilIdle();
  const std::optional<json::Json> json = storedJson();
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ((*json)["max_session_bytes"], 25000000);
  EXPECT_EQ((*json)["successes"], 1);
}

TEST_F(StoreReviewTest, UpdatesInARowAllLand) {
  // All five updates are started before the executor is run to idle. If one read the stored state
  // before its predecessor had written it, the count would end below 4.
  for (int i = 0; i < 4; ++i) StoreReview::recordAttempt(true).ignore();
  StoreReview::recordAttempt(false).ignore();
  executor.runUntilIdle();
  EXPECT_EQ(stored().successes, 4);
  EXPECT_TRUE(stored().lastFailure.has_value());
}

TEST(StoreReviewStateTest, SixSuccessDaysKeepTheLatestFiveAndTrafficDoesNotTrim) {
  StoreReviewState state;
  // Successes fall at 1000 to 6000 ms on 1 to 6 March. The sixth pushes out 2026-03-01, the lowest
  // string and, with zero-padded parts, the oldest date; firstSuccess stays at 1000 although its
  // day is gone.
  for (int day = 1; day <= 6; ++day) state.recordSuccess(day * 1000, storeReviewDay(2026, 3, day));
  EXPECT_EQ(state.days, (std::set<std::string>{"2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05", "2026-03-06"}));
  EXPECT_EQ(state.firstSuccess, 1000);
  // Traffic adds the 7th to the five kept days without trimming, giving six. The success on the
  // 8th makes seven and then cuts to five, 2026-03-04 to 2026-03-08.
  state.recordTraffic(30000000, 9000, storeReviewDay(2026, 3, 7));
  EXPECT_EQ(state.days.size(), 6u);
  EXPECT_EQ(state.successes, 6);
  state.recordSuccess(10000, storeReviewDay(2026, 3, 8));
  EXPECT_EQ(state.days.size(), 5u);
  EXPECT_EQ(*state.days.begin(), "2026-03-04");
}

TEST(StoreReviewStateTest, TheStoredTextReadsBackAndOddValuesReadAsEmpty) {
  StoreReviewState state;
  state.recordSuccess(1700000000000, "2026-03-05");
  state.recordFailure(1700000001000);
  EXPECT_EQ(StoreReviewState::fromText(state.toText()), state);
  // Unset fields are left out of the text rather than written as null, and the keys come in a
  // fixed order.
  EXPECT_EQ(state.toText(),
            R"({"successes":1,"first_success":1700000000000,"last_failure":1700000001000,"days":["2026-03-05"]})");

  // A bad field reads as empty while its neighbours survive. In the fourth row the negative
  // numbers are dropped and one of three days is kept, as 7 and null are not strings.
  struct Case {
    const char* text;
    std::int64_t successes;
    std::size_t days;
  } cases[] = {
      {"not json", 0, 0},
      {R"({"successes":0})", 0, 0},
      {R"({"successes":"3"})", 0, 0},
      {R"({"successes":-2,"first_success":-5,"days":["2026-01-01",7,null]})", 0, 1},
      {R"([1,2])", 0, 0},
      {R"({"successes":3,"days":"2026-01-01"})", 3, 0},
  };
  for (const Case& c : cases) {
    const StoreReviewState read = StoreReviewState::fromText(std::string(c.text));
    EXPECT_EQ(read.successes, c.successes) << c.text;
    EXPECT_EQ(read.days.size(), c.days) << c.text;
    EXPECT_EQ(read.firstSuccess, std::nullopt) << c.text;
  }
  EXPECT_EQ(StoreReviewState::fromText(std::string(5000, ' ') + "{}"), StoreReviewState{}) << "over the size bound";
}

TEST(StoreReviewBlockerTest, TheFirstRuleThatAppliesIsTheReason) {
  constexpr std::int64_t kNow = 1800000000000;
  constexpr std::int64_t kHour = 3600LL * 1000;
  constexpr std::int64_t kDay = 24 * kHour;
  // Three successes on two days, the first four days ago: nothing applies.
  auto ready = [] {
    StoreReviewState s;
    s.successes = 3;
    s.firstSuccess = kNow - 4 * kDay;
    s.days = {"2027-01-01", "2027-01-02"};
    return s;
  };
  // An empty reason means nothing blocks. Rows around a limit show which side it belongs to: a
  // request 119 days old blocks and one of exactly 120 days does not, and likewise for a failure
  // at one hour and a refusal at 7 days.
  struct Case {
    const char* name;
    std::function<void(StoreReviewState&)> change;
    std::optional<std::string> reason;
  } cases[] = {
      {"ready", [](StoreReviewState&) {}, std::nullopt},
      {"2 successes", [](StoreReviewState& s) { s.successes = 2; }, "few_connections"},
      {"3 successes on one day", [](StoreReviewState& s) { s.days = {"2027-01-02"}; }, "few_days"},
      {"first success 71 hours ago", [](StoreReviewState& s) { s.firstSuccess = kNow - 71 * kHour; }, "too_early"},
      {"no first success", [](StoreReviewState& s) { s.firstSuccess.reset(); }, "too_early"},
      {"a 20 MiB session skips the counts",
       [](StoreReviewState& s) {
         s = StoreReviewState{};
         s.maxSessionBytes = kStoreReviewSessionBytes;
       },
       std::nullopt},
      {"just below 20 MiB does not",
       [](StoreReviewState& s) {
         s = StoreReviewState{};
         s.maxSessionBytes = kStoreReviewSessionBytes - 1;
       },
       "few_connections"},
      {"a request 119 days ago", [](StoreReviewState& s) { s.lastRequest = kNow - 119 * kDay; }, "cooldown"},
      {"a request 120 days ago", [](StoreReviewState& s) { s.lastRequest = kNow - 120 * kDay; }, std::nullopt},
      {"a failure 59 minutes ago", [](StoreReviewState& s) { s.lastFailure = kNow - 59 * 60 * 1000; }, "recent_failure"},
      {"a failure an hour ago", [](StoreReviewState& s) { s.lastFailure = kNow - kHour; }, std::nullopt},
      {"a refusal 6 days ago", [](StoreReviewState& s) { s.serverNo = kNow - 6 * kDay; }, "server_no"},
      {"a refusal 7 days ago", [](StoreReviewState& s) { s.serverNo = kNow - 7 * kDay; }, std::nullopt},
      {"a refusal in the future", [](StoreReviewState& s) { s.serverNo = kNow + kDay; }, "server_no"},
      {"cooldown comes before a failure",
       [](StoreReviewState& s) {
         // Both rules would apply, as a day is under the 120-day limit and a second under the
         // hour; the earlier rule gives the reason.
         s.lastRequest = kNow - kDay;
         s.lastFailure = kNow - 1000;
       },
       "cooldown"},
  };
  for (const Case& c : cases) {
    // A new state for each case keeps one row's change from leaking into the next.
    StoreReviewState state = ready();
    c.change(state);
    EXPECT_EQ(storeReviewBlocker(state, kNow), c.reason) << c.name;
  }
}

TEST(StoreReviewEventTest, PropertiesCarryTheCountsAndTheTrafficOnlyWhenThere) {
  StoreReviewState state;
  state.successes = 4;
  state.days = {"2027-01-01", "2027-01-02", "2027-01-03"};
  // connection_days is the number of distinct days, and max_session_bytes does not appear while no
  // session size is set.
  EXPECT_EQ(storeReviewEventProps("requested", InstallChannel::unknown, state).dump(),
            R"({"result":"requested","channel":"unknown","connections":4,"connection_days":3})");
  state.maxSessionBytes = 25000000;
  EXPECT_EQ(storeReviewEventProps("unavailable", InstallChannel::play, state)["max_session_bytes"], 25000000);
}

}  // namespace
}  // namespace korvel::app
