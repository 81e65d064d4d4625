// The new-service watch on virtual time: the baseline, the 72-hour window, offers made once,
// the customer's own choice, and what survives a restart through the preference.

#include "app/services/connection/watches/new_service_watch.h"

#include <gtest/gtest.h>

#include "app/services/preferences/preferences.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using Ids = std::vector<std::string>;

class NewServiceWatchTest : public testing::AppLoopTest {
 protected:
  NewServiceWatchTest() { watch.reset(); }
  ~NewServiceWatchTest() override {
    executor.runUntilIdle();
    watch.reset();
  }

  std::optional<json::Json> stored() {
    auto prefs = await(Preferences::getInstance());
    const std::optional<std::string> text = prefs->getString(NewServiceWatch::kPreferenceKey);
    if (!text) return std::nullopt;
    return json::parse(*text).value();
  }
  void store(const std::string& text) {
    auto prefs = await(Preferences::getInstance());
    await(prefs->setString(NewServiceWatch::kPreferenceKey, text));
  }
  // A new process: the watch forgets its memory and loads the preference.
  void restart() {
    watch.reset();
    await(watch.load());
  }

  toolkit::async::Executor::Scope scope{executor};
  NewServiceWatch& watch = NewServiceWatch::instance();
};

TEST_F(NewServiceWatchTest, WhatTheFirstListShowsIsNeverNewAndLaterServicesAreOfferedForThreeDays) {
  watch.observe("u1", {"a", "b"});
  EXPECT_EQ(watch.candidate("u1", {"a", "b"}), std::nullopt) << "the baseline";
  EXPECT_EQ(watch.candidate("u2", {"a"}), std::nullopt) << "an owner never seen";

  clock.advance(1h);
  watch.observe("u1", {"a", "b", "c", "d"});
  EXPECT_EQ(watch.candidate("u1", {"a", "d", "c"}), "d") << "the first in the order given";
  EXPECT_EQ(watch.candidate("u2", {"c"}), std::nullopt) << "per owner";

  clock.advance(72h);
  EXPECT_EQ(watch.candidate("u1", {"c"}), "c") << "exactly 72 hours after it appeared";
  clock.advance(1ms);
  EXPECT_EQ(watch.candidate("u1", {"c", "d"}), std::nullopt) << "too old";

  // A service that leaves and comes back is still known: it does not appear again.
  watch.observe("u1", {"a"});
  watch.observe("u1", {"a", "c"});
  EXPECT_EQ(watch.candidate("u1", {"c"}), std::nullopt);
}

TEST_F(NewServiceWatchTest, AServiceIsOfferedOnceAndTheCustomersChoiceSettlesEverythingSeenSoFar) {
  watch.observe("u1", {"a"});
  watch.observe("u1", {"a", "b", "c"});
  ASSERT_EQ(watch.candidate("u1", {"b", "c"}), "b");
  watch.markOffered("u1", "b");
  EXPECT_EQ(watch.candidate("u1", {"b", "c"}), "c");

  watch.customerChose("u1");
  EXPECT_EQ(watch.candidate("u1", {"b", "c"}), std::nullopt);

  watch.observe("u1", {"a", "b", "c", "e"});
  EXPECT_EQ(watch.candidate("u1", {"b", "c", "e"}), "e") << "one that appears after the choice is new";

  // Marking an owner never seen starts its state; its first list is still the baseline.
  watch.markOffered("u3", "x");
  watch.observe("u3", {"x", "y"});
  EXPECT_EQ(watch.candidate("u3", {"x", "y"}), std::nullopt);
}

TEST_F(NewServiceWatchTest, TheOwnersSurviveARestartThroughThePreference) {
  watch.observe("u1", {"b", "a"});
  clock.advance(1min);
  watch.observe("u1", {"a", "b", "d", "c"});
  watch.markOffered("u1", "d");
  executor.runUntilIdle();
  const std::int64_t appearedAt = time::toUnixMillis(clock.wallNow());
  const json::Json expected = json::parse(R"({"u1":{"baseline":true,"known":["a","b","c","d"],
      "appeared":{"c":)" + std::to_string(appearedAt) + R"(,"d":)" + std::to_string(appearedAt) +
                                          R"(},"offered":["d"]}})")
                                  .value();
  EXPECT_EQ(stored(), expected);

  restart();
  EXPECT_EQ(watch.candidate("u1", {"d", "c"}), "c");
  watch.observe("u1", {"a", "e"});
  EXPECT_EQ(watch.candidate("u1", {"e"}), "e") << "the baseline came back too";

  // The load runs once: a second one reads nothing.
  store(R"({"u9":{"baseline":true,"known":[],"appeared":{"z":1},"offered":[]}})");
  await(watch.load());
  watch.observe("u9", {"q"});
  EXPECT_EQ(watch.candidate("u9", {"q"}), std::nullopt) << "u9 was not read: its first list is the baseline";
}

TEST_F(NewServiceWatchTest, AStoredRecordIsReadAsFarAsItIsSound) {
  const std::int64_t now = time::toUnixMillis(clock.wallNow());
  const std::string at = std::to_string(now);
  struct Case {
    std::string name;
    std::string text;
    // The owner whose ids are asked, the ids, the candidate expected.
    std::string owner;
    Ids ids;
    std::optional<std::string> candidate;
  };
  const std::vector<Case> cases = {
      {"sound", R"({"u1":{"baseline":true,"known":["a"],"appeared":{"a":)" + at + R"(},"offered":[]}})", "u1",
       {"a"}, "a"},
      {"offered_numbers_become_texts",
       R"({"u1":{"baseline":true,"known":[7],"appeared":{"7":)" + at + R"(},"offered":[7]}})", "u1", {"7"},
       std::nullopt},
      {"appearance_not_an_integer",
       R"({"u1":{"baseline":true,"known":["a"],"appeared":{"a":"soon"},"offered":[]}})", "u1", {"a"}, std::nullopt},
      // The faulty owner ends the load; the one read before it stays.
      {"faulty_owner_after_a_sound_one",
       R"({"u1":{"baseline":true,"known":["a"],"appeared":{"a":)" + at +
           R"(},"offered":[]},"u2":{"known":"a"},"u3":{"appeared":{"b":)" + at + R"(}}})",
       "u1", {"a"}, "a"},
      {"owner_after_the_fault_is_not_read",
       R"({"u2":{"known":"a"},"u3":{"baseline":true,"appeared":{"b":)" + at + R"(}}})", "u3", {"b"}, std::nullopt},
      {"not_json", "{", "u1", {"a"}, std::nullopt},
      {"not_an_object", "[1]", "u1", {"a"}, std::nullopt},
      {"oversized", std::string(NewServiceWatch::kMaxStoredBytes + 1, ' '), "u1", {"a"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store(c.text);
    restart();
    EXPECT_EQ(watch.candidate(c.owner, c.ids), c.candidate);
  }
}

TEST_F(NewServiceWatchTest, AnOwnerSeenBeforeTheLoadKeepsWhatThisProcessSaw) {
  store(R"({"u1":{"baseline":true,"known":["a"],"appeared":{"a":1},"offered":[]}})");
  watch.observe("u1", {"x"});
  await(watch.load());
  clock.advance(1s);
  watch.observe("u1", {"x", "y"});
  EXPECT_EQ(watch.candidate("u1", {"a", "y"}), "y");
}

}  // namespace
}  // namespace korvel::app
