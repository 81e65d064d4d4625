// The blocked-sites page's side: the live history of the active start, hiding what was seen,
// the account's on/off switch and the drain of a native producer's outcomes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/services/notifications/blocked/tests/blocked_os_world.h"
#include "app/services/preferences/preferences.h"
#include "app/services/quality/tests/recorded_events.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using testing::blockedEvent;
using testing::BlockedOsTest;
using testing::kOwner;

// Reduces sites to their sequence numbers, so one comparison checks both which events came through
// and in what order.
std::vector<std::int64_t> seqs(const std::vector<BlockedSite>& sites) {
  std::vector<std::int64_t> out;
  for (const BlockedSite& site : sites) out.push_back(site.seq);
  return out;
}

TEST_F(BlockedOsTest, FetchAnswersTheDisplayableEventsAboveTheHiddenWatermarkOfThisHistory) {
  // Just 1 and 3 can be displayed. Event 2 has a user part in its host, 4 has a whole address with
  // a scheme as its rule, 5 carries no time, and the last entry is a bare number instead of an
  // object. A bad entry is left out without spoiling the rest of the snapshot.
  json::Json events = json::Json::array({blockedEvent(1, "ads.example", "example"),
                                         blockedEvent(2, "user@mail.example", "mail.example"),
                                         blockedEvent(3, "203.0.113.9", "203.0.113.0/24"),
                                         blockedEvent(4, "tracker.example", "https://tracker.example"),
                                         json::Json{{"seq", 5}, {"host", "no-time.example"}, {"rule", "x"}}, 6});
  const BlockedOsStartPtr start = readyStart([&](const BlockedOsStart& s) { return snapshotFor(s, events); });
  ASSERT_TRUE(start);
  EXPECT_EQ(seqs(await(BlockedOsNotifications::fetch())), (std::vector<std::int64_t>{1, 3}));

  // Clearing deletes nothing on the native side. It stores a watermark, the highest displayable
  // sequence number, here 3 and not 4 or 5, together with the profile scope and history generation
  // it applies to.
  await(BlockedOsNotifications::clear());
  const std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
  EXPECT_EQ(prefs->getString("blocked_os_hidden.v1.owner." + kOwner),
            R"({"profile_scope":")" + testing::kProfileScope + R"(","history_generation":")" +
                testing::kHistoryGeneration + R"(","seq":3})");
  EXPECT_TRUE(await(BlockedOsNotifications::fetch()).empty());

  // The old events are still in the snapshot. 1 and 3 are held back by the watermark of 3, the
  // malformed ones stay out as before, and 7 is above it.
  events.push_back(blockedEvent(7, "new.example", "new.example"));
  answerSnapshots(snapshotFor(*start, events));
  EXPECT_EQ(seqs(await(BlockedOsNotifications::fetch())), (std::vector<std::int64_t>{7}));

  // A new history generation shows the whole history again and starts the pacing over.
  json::Json renewed = snapshotFor(*start, events);
  // Both fields must change together, since a snapshot whose generation differs from its
  // history_generation is refused. The owner's start generation stays as it was, so the snapshot
  // still belongs to this start.
  renewed["history_generation"] = renewed["generation"] = std::string(32, 'd');
  answerSnapshots(renewed);
  // Moves the pacing gate to 7 first, so that the return to -1 below shows a real reset and not a
  // gate that was untouched.
  start->gate.next({BlockedSite{.seq = 7, .host = "new.example", .rule = "new.example"}});
  ASSERT_EQ(start->gate.lastSeq(), 7);
  // The stored watermark names the earlier generation, so it hides nothing here, and 1 and 3 come
  // back beside 7.
  EXPECT_EQ(seqs(await(BlockedOsNotifications::fetch())), (std::vector<std::int64_t>{1, 3, 7}));
  // -1 lies below the sequence numbers used here, so the gate is back to having taken none.
  EXPECT_EQ(start->gate.lastSeq(), -1);
  EXPECT_EQ(start->historyGeneration, std::string(32, 'd'));
}

TEST_F(BlockedOsTest, ATamperedSnapshotMakesTheHistoryUnavailableWithoutRetiringTheStart) {
  const BlockedOsStartPtr start = readyStart();
  ASSERT_TRUE(start);
  struct Case {
    const char* name;
    std::function<void(json::Json&)> change;
  };
  // Each change leaves a well-formed snapshot that contradicts what the start has already adopted
  // or says the feature is unsupported. The second case changes both scope fields alike, so it is
  // refused for differing from the start's scope and not for contradicting itself.
  const std::vector<Case> cases = {
      {"another epoch", [](json::Json& s) { s["owner_epoch"] = std::string(64, '0'); }},
      {"another profile scope",
       [](json::Json& s) { s["profile_scope"] = s["owner_start_profile_scope"] = std::string(64, 'd'); }},
      {"another owner start generation",
       [](json::Json& s) { s["owner_start_history_generation"] = std::string(32, 'e'); }},
      {"unsupported", [](json::Json& s) { s["supported"] = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json::Json snapshot = snapshotFor(*start, json::Json::array({blockedEvent(1, "ads.example", "example")}));
    c.change(snapshot);
    answerSnapshots(snapshot);
    EXPECT_TRUE(await(BlockedOsNotifications::fetch()).empty());
    EXPECT_EQ(BlockedOsNotifications::availability().value(), "unavailable");
    // The start has to outlive a refused snapshot, because the next lines let the same start
    // recover with a valid one.
    EXPECT_FALSE(start->retired());

    answerSnapshots(snapshotFor(*start, json::Json::array({blockedEvent(1, "ads.example", "example")})));
    EXPECT_EQ(await(BlockedOsNotifications::fetch()).size(), 1u);
    EXPECT_EQ(BlockedOsNotifications::availability().value(), "available") << "the next valid one";
  }
}

// The order of lookup is the account's own key, then the older key for the whole app, then on by
// default. A signed-out scope gets off before any of these count.
TEST_F(BlockedOsTest, NotificationsAreOnUnlessTheAccountOrTheOlderWholeAppKeySaysOff) {
  const std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
  EXPECT_TRUE(await(BlockedOsNotifications::notificationsOn()));
  // With no choice stored for the account, the older key decides.
  await(prefs->setBool("split_block_notify", false));
  EXPECT_FALSE(await(BlockedOsNotifications::notificationsOn()));
  // Now the two keys disagree, older off and account on, which shows that the account's key wins.
  await(prefs->setBool("split_block_notify.owner.v1.owner." + kOwner, true));
  EXPECT_TRUE(await(BlockedOsNotifications::notificationsOn())) << "the account's own choice first";
  testing::signOutForTest();
  EXPECT_FALSE(await(BlockedOsNotifications::notificationsOn())) << "nothing for a signed-out scope";
}

TEST_F(BlockedOsTest, TurningNoticesOffTellsTheNativeSideBeforeTheChoiceIsStored) {
  const BlockedOsStartPtr start = readyStart();
  ASSERT_TRUE(start);
  ASSERT_TRUE(start->enabled);
  // The number of requests so far is also the index of the next one, and is used below to pick out
  // the first call made by turning notices off.
  const std::size_t before = requestsSent().size();
  const std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
  toolkit::async::Future<void> turning = BlockedOsNotifications::setNotifications(false);
  // Checked before the executor runs. The flag must drop inside the call itself, or a poll could
  // still show a notice while the native request is on its way.
  EXPECT_FALSE(start->enabled) << "at once";
  executor.runUntilIdle();
  await(turning);
  ASSERT_GT(requestsSent().size(), before) << ::testing::PrintToString(requestsSent());
  const auto first = runner.draxo.calls("blockNotice")[before];
  EXPECT_EQ(first.text("draxo_request"), "block_notice_configure");
  // The two null checks keep the test from following a missing argument or one of another type,
  // and print the requests that were sent instead.
  const auto* configurationValue = first.argument("configuration");
  ASSERT_NE(configurationValue, nullptr) << ::testing::PrintToString(requestsSent());
  const auto* configuration = configurationValue->getIf<toolkit::channels::EncodableMap>();
  ASSERT_NE(configuration, nullptr);
  EXPECT_EQ(*configuration->find("enabled"), toolkit::channels::EncodableValue(false));
  // The choice goes under the account's key. Writing the older key would change the default for
  // other accounts that have no choice of their own.
  EXPECT_EQ(prefs->getBool("split_block_notify.owner.v1.owner." + kOwner), false);
  EXPECT_FALSE(prefs->containsKey("split_block_notify")) << "the older key is only read";
  // The native side accepting the configuration isn't enough to set the flag; the configuration it
  // accepted said off.
  EXPECT_FALSE(start->enabled) << "the preference sent again keeps it off";

  await(BlockedOsNotifications::setNotifications(true));
  EXPECT_TRUE(start->enabled);
  EXPECT_EQ(prefs->getBool("split_block_notify.owner.v1.owner." + kOwner), true);

  testing::signOutForTest();
  // This one is meant to fail, since a signed-out scope has no account to store a choice for. It
  // is settled, not awaited, so that the error can be looked at.
  toolkit::async::Future<void> refused = settle(BlockedOsNotifications::setNotifications(true));
  EXPECT_TRUE(refused.hasError()) << "Block preference not saved";
  refused.ignore();
}

// Outcome facts go durably into the account's analytics journal.
class BlockedOsOutcomesTest : public BlockedOsTest {
 protected:
  // Reads the identifiers back from the journal of the owner's account, in recorded order. An
  // event without an event_id shows up as an empty string instead of being skipped.
  std::vector<std::string> drainedIds() {
    std::vector<std::string> ids;
    for (const json::Json& event : recorded.all("account_" + kOwner)) {
      ids.push_back(event.value("event_id", ""));
    }
    return ids;
  }
  testing::RecordedEvents recorded;
};

TEST_F(BlockedOsOutcomesTest, NativeOutcomesAreDrainedOncePerEpochInOrderUpToTheFirstBadOne) {
  // A precondition: without an analytics owner the drained outcomes would have no account to be
  // recorded for.
  ASSERT_TRUE(MyAPI::trialAnalyticsOwner());
  // The sequence numbers must rise. 3 and 5 do, 4 falls back and ends the walk, and 6 is not
  // reached although it is well formed and above 5.
  json::Json outcomes = json::Json::array({{{"seq", 3}, {"ts", 1000}, {"stage", "os_submitted"}},
                                           {{"seq", 5}, {"ts", 1001}, {"stage", "permission_denied"}},
                                           {{"seq", 4}, {"ts", 1002}, {"stage", "os_submitted"}},
                                           {{"seq", 6}, {"ts", 1003}, {"stage", "os_submitted"}}});
  const BlockedOsStartPtr start = readyStart();
  ASSERT_TRUE(start);
  const std::string key = "blocked_os_outcomes.v1.owner." + kOwner;
  const std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
  // Reads the stored cursor afresh on each call; an absent one gives an empty string.
  const auto cursor = [&] { return prefs->getString(key).value_or(""); };
  const std::string epoch = start->owner->ownerEpoch();

  // The outcomes are added after the start is ready, so the fetch below is what drains them.
  json::Json snapshot = snapshotFor(*start);
  snapshot["native_notice_outcomes"] = outcomes;
  answerSnapshots(snapshot);
  await(BlockedOsNotifications::fetch());
  // The cursor names the owner epoch beside the number, because sequence numbers mean something
  // only within one epoch.
  EXPECT_EQ(cursor(), R"({"owner_epoch":")" + epoch + R"(","seq":5})") << "3 and 5, then 4 stops the walk";
  const std::vector<std::string> firstIds = {BlockedOsNotifications::_outcomeEventId(kOwner, epoch, 3),
                                             BlockedOsNotifications::_outcomeEventId(kOwner, epoch, 5)};
  // Counts how often an identifier was recorded, reading the journal again each time, so a second
  // drain of the same outcome would show as 2.
  const auto count = [&](const std::string& id) {
    const std::vector<std::string> ids = drainedIds();
    return std::count(ids.begin(), ids.end(), id);
  };
  EXPECT_EQ(count(firstIds[0]), 1) << ::testing::PrintToString(drainedIds());
  EXPECT_EQ(count(firstIds[1]), 1);
  EXPECT_EQ(count(BlockedOsNotifications::_outcomeEventId(kOwner, epoch, 4)), 0);

  // 5 is not above the cursor, even with another stage, and 8 has a time of 0. Neither may move
  // the cursor, which would read 8 if the time were not checked.
  snapshot["native_notice_outcomes"] = json::Json::array({{{"seq", 5}, {"ts", 1001}, {"stage", "os_submitted"}},
                                                          {{"seq", 8}, {"ts", 0}, {"stage", "os_submitted"}}});
  answerSnapshots(snapshot);
  await(BlockedOsNotifications::fetch());
  EXPECT_EQ(cursor(), R"({"owner_epoch":")" + epoch + R"(","seq":5})") << "a zero time stops there";

  json::Json tooMany = json::Json::array();
  // From 6 to 106 is 101 entries, one over the limit. They are well formed and above the cursor,
  // so if the list were cut to the first 100 instead of being ignored, the cursor would move to
  // 105.
  for (int seq = 6; seq <= 106; ++seq) tooMany.push_back({{"seq", seq}, {"ts", 5}, {"stage", "os_submitted"}});
  snapshot["native_notice_outcomes"] = tooMany;
  answerSnapshots(snapshot);
  await(BlockedOsNotifications::fetch());
  EXPECT_EQ(cursor(), R"({"owner_epoch":")" + epoch + R"(","seq":5})") << "over 100 is ignored as a whole";
  EXPECT_EQ(count(firstIds[1]), 1) << "never drained twice";
  // Number 6 would be the first one drained from the long list, so its absence shows that no
  // leading part of it was recorded.
  EXPECT_EQ(count(BlockedOsNotifications::_outcomeEventId(kOwner, epoch, 6)), 0);
}

// An identifier depends on nothing but the owner, the epoch and the sequence number. A drain
// repeated after a lost cursor would therefore produce the same identifiers again, and not new
// events.
TEST_F(BlockedOsTest, AnOutcomeAlwaysYieldsTheSameIdentifier) {
  const std::string id = BlockedOsNotifications::_outcomeEventId("1001", std::string(64, 'a'), 3);
  EXPECT_EQ(id, BlockedOsNotifications::_outcomeEventId("1001", std::string(64, 'a'), 3));
  EXPECT_NE(id, BlockedOsNotifications::_outcomeEventId("1001", std::string(64, 'a'), 4));
  EXPECT_TRUE(crypto::isUuidV4Text(id)) << id;
  std::string material = "korvel.blocked.native.v1";
  // Zero bytes separate the parts, so that characters moved from one part to its neighbour give
  // another hash. The std::string around the owner matters: adding a char to a plain literal would
  // be pointer arithmetic.
  material += '\0' + std::string("1001") + '\0' + std::string(64, 'a') + '\0' + "3";
  const std::string hex = crypto::sha256Hex(crypto::asBytes(material));
  // The first group is the first 8 hash digits.
  EXPECT_EQ(id.substr(0, 8), hex.substr(0, 8));
  // Position 24 in the text is past the four hyphens and 20 digits, so the last group matches hash
  // digits 20 to 31. The middle groups are not compared, because a version 4 UUID fixes digits
  // there.
  EXPECT_EQ(id.substr(24), hex.substr(20, 12));
}

}  // namespace
}  // namespace korvel::app
