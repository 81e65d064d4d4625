/*
 * Drives the reminder log through its static functions over a preferences storage kept in memory,
 * and compares the published list with the JSON text stored for the account. The fixture installs
 * the storage, signs an account in and gives the tests a clock they can move; they then record,
 * mark, hide, restore or clear and look at both sides. Recording and snapshot marking take an
 * account scope, so a test can change the account or its revision between capturing the scope and
 * using it. The last test needs none of this and checks the snapshot rule on plain values.
 */
#include "app/services/notifications/reminders/reminder_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/test_sign_in.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::seconds;
using toolkit::async::Future;

// Memory storage that can refuse writes or fail them.
class FlakyStorage final : public PreferencesStorage {
 public:
  Future<json::Json> getAll() override { return memory.getAll(); }
  // The two switches stand for two different failures: failing throws out of the call itself,
  // while refuse completes normally with false. Failing is looked at first, so it wins when both
  // are set.
  Future<bool> setValue(std::string key, json::Json value) override {
    if (failing) throw std::runtime_error("disk gone");
    if (refuse) return toolkit::async::makeReadyFuture(false);
    return memory.setValue(std::move(key), std::move(value));
  }
  // Only refuse has an effect here; a removal does not throw while failing is set.
  Future<bool> remove(std::string key) override {
    if (refuse) return toolkit::async::makeReadyFuture(false);
    return memory.remove(std::move(key));
  }
  Future<bool> clear() override { return memory.clear(); }
  MemoryPreferencesStorage memory;
  bool refuse = false;
  bool failing = false;
};

constexpr auto signIn = testing::signInForTest;
constexpr auto signOut = testing::signOutForTest;

class ReminderLogTest : public testing::AppLoopTest {
 protected:
  // The storage member already exists when this body runs, because default member initializers
  // come first. It is installed before the sign-in, so work started by the new account meets this
  // storage.
  ReminderLogTest() {
    clock.setWallTime(*time::toWallTime(*time::parseIso8601("2026-03-01T12:00:00Z")));
    Preferences::setStorage(storage);
    signIn("acc-1");
    ReminderLog::items();  // the account listener is in place before the first change
  }
  // The account is reached through static functions and outlives the fixture, so it is signed out
  // here to keep it from carrying over into the next test.
  ~ReminderLogTest() override {
    signOut();
  }

  time::WallTime wallNow() const { return clock.wallNow(); }
  // Captured anew on each call, so it describes whoever is signed in at that moment. A test that
  // needs an outdated scope has to keep a copy.
  ReminderAccountScope scope() const { return ReminderAccount::capture(); }
  // The key is derived from the current account, so storedText() and stored() look at another
  // document after a change of account.
  std::string key() const { return scope().key(ReminderLog::kKey); }
  std::optional<std::string> storedText() { return await(Preferences::getInstance())->getString(key()); }
  // A failed ASSERT_TRUE returns from this helper only; the calling test is marked as failed but
  // runs on.
  void storeText(const std::string& text) { ASSERT_TRUE(await(await(Preferences::getInstance())->setString(key(), text))); }
  json::Json stored() { return json::Json::parse(storedText().value_or("{}")); }
  // This refers to the published value itself, not a snapshot. An entry that is needed after a
  // later change must be copied first.
  const std::vector<LoggedReminder>& published() const { return ReminderLog::items().value(); }

  static PlannedNotification planned(std::int64_t id, time::WallTime at, std::string title = "t") {
    return {.id = id, .category = ReminderCategory::renewal, .at = at, .title = std::move(title), .body = "b",
            .payload = "catalog"};
  }
  // The tests count on wallNow() moving along with the executor, which is how a planned reminder
  // turns into a delivered one.
  void advance(time::Duration d) { executor.advance(d); }

  std::shared_ptr<FlakyStorage> storage = std::make_shared<FlakyStorage>();
};

// The clock stands at 14:00 when the second plan arrives, so 41300 from 13:00 counts as delivered
// and 41301, due the next day, does not. The new plan names 41300 again for three days later, but
// the delivered entry keeps its place: the stored fires_at is still 13:00 of the first day.
TEST_F(ReminderLogTest, RecordingAPlanReplacesTheFuturePlanAndKeepsWhatWasDelivered) {
  await(ReminderLog::recordPlan({planned(41300, wallNow() + hours(1)), planned(41301, wallNow() + days(1))}, scope()));
  ASSERT_EQ(published().size(), 2u);
  EXPECT_EQ(published()[0].id, 41301) << "newest first";
  advance(hours(2));  // 41300 has fired
  await(ReminderLog::recordPlan({planned(41300, wallNow() + days(3)), planned(41302, wallNow() + days(2))}, scope()));
  std::vector<std::int64_t> ids;
  for (const LoggedReminder& e : published()) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{41302, 41300})) << "41301 of the old plan is gone; the delivered 41300 stays";
  EXPECT_TRUE(published()[1].delivered(wallNow()));
  EXPECT_EQ(stored()["owner"], "acc-1");
  EXPECT_EQ(stored()["items"].size(), 2u);
  EXPECT_EQ(stored()["items"][1], (json::Json{{"id", 41300},
                                              {"category", "renewal"},
                                              {"title", "t"},
                                              {"body", "b"},
                                              {"payload", "catalog"},
                                              {"fires_at", "2026-03-01T13:00:00.000Z"},
                                              {"read_at", nullptr},
                                              {"hidden", false}}));
}

// An id has one entry here: the notice shown now takes the place of the one planned for tomorrow,
// with its own title and payload, and its time becomes the current time.
TEST_F(ReminderLogTest, AShownReminderReplacesThePlannedEntryOfItsId) {
  await(ReminderLog::recordPlan({planned(41700, wallNow() + days(1))}, scope()));
  await(ReminderLog::recordShown("Suspended", "Oslo", ReminderCategory::renewal, 41700, "service_renewal:8", scope()));
  ASSERT_EQ(published().size(), 1u);
  EXPECT_EQ(published()[0].title, "Suspended");
  EXPECT_EQ(published()[0].firesAt, wallNow());
  EXPECT_EQ(published()[0].payload, "service_renewal:8");
}

TEST_F(ReminderLogTest, ChangesPruneToFortyFiveDaysAndAHundredEntries) {
  json::Json items = json::Json::array();
  // The division is done in whole days, so three entries share each instant: i = 0 to 2 lie at the
  // current time and i = 119 lies 39 days back. All 120 are inside the 45 days; the two entries
  // added below sit one second on either side of that edge.
  for (int i = 0; i < 120; ++i) {
    items.push_back(LoggedReminder{.id = 41000 + i, .title = "x", .firesAt = wallNow() - days(i) / 3}.toJson());
  }
  items.push_back(LoggedReminder{.id = 41999, .title = "old", .firesAt = wallNow() - days(45) - seconds(1)}.toJson());
  items.push_back(LoggedReminder{.id = 41998, .title = "edge", .firesAt = wallNow() - days(45) + seconds(1)}.toJson());
  storeText(json::Json{{"owner", "acc-1"}, {"items", items}}.dump());

  await(ReminderLog::restore());
  EXPECT_EQ(published().size(), 122u) << "restoring alone does not prune";

  // A mark-all keeps everything.
  ASSERT_TRUE(await(ReminderLog::markReadSnapshot(published(), wallNow(), scope())));
  EXPECT_EQ(stored()["items"].size(), 122u);
  EXPECT_EQ(stored()["items"][0]["read_at"], "2026-03-01T12:00:00.000Z");

  // Without this second the new entry would share its time with the three youngest ones, and its
  // place at the front of the list would not be certain.
  advance(seconds(1));
  await(ReminderLog::recordShown("now", "", ReminderCategory::renewal, 41001, "home", scope()));
  ASSERT_EQ(published().size(), 100u);
  EXPECT_EQ(stored()["items"].size(), 100u);
  EXPECT_EQ(published()[0].title, "now");
  for (const LoggedReminder& e : published()) EXPECT_NE(e.id, 41999);
  for (std::size_t i = 1; i < published().size(); ++i) EXPECT_GE(published()[i - 1].firesAt, published()[i].firesAt);
}

// A document counts only when it parses, names the signed-in owner and holds a list of items.
// Anything else gives an empty log, not an error, and a repeated key makes the whole document
// unreadable even when both values agree.
TEST_F(ReminderLogTest, StoredDocumentsThatAreNotThisOwnersReadAsEmpty) {
  const std::string entry = R"({"id":41300,"title":"t","fires_at":"2026-02-01T10:00:00Z"})";
  struct Case {
    const char* name;
    std::string text;
    std::size_t expected;
  };
  const Case cases[] = {
      {"own", R"({"owner":"acc-1","items":[)" + entry + "]}", 1},
      {"another_owner", R"({"owner":"acc-2","items":[)" + entry + "]}", 0},
      {"items_not_a_list", R"({"owner":"acc-1","items":{}})", 0},
      {"damaged", R"({"owner":"acc-1","items":[)", 0},
      {"duplicate_keys", R"({"owner":"acc-1","owner":"acc-1","items":[)" + entry + "]}", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storeText(c.text);
    // Empties the list between cases, so an entry found by the case before cannot be taken for the
    // result of this restore.
    ReminderLog::items().setValue({});
    await(ReminderLog::restore());
    EXPECT_EQ(published().size(), c.expected);
  }
}

TEST_F(ReminderLogTest, EntriesReadLeniently) {
  struct Case {
    const char* name;
    const char* json;
    bool kept;
    // These defaults are the values a reader gets when the field is absent or, for the category,
    // unknown. Cases that leave them out therefore check the fallback.
    ReminderCategory category = ReminderCategory::renewal;
    const char* payload = "home";
  };
  const Case cases[] = {
      {"complete", R"({"id":1,"category":"checkout","title":"t","payload":"catalog","fires_at":"2026-01-01T00:00:00Z"})", true,
       ReminderCategory::checkout, "catalog"},
      {"unknown_category", R"({"id":1,"category":"news","title":"t","fires_at":"2026-01-01T00:00:00Z"})", true},
      {"no_title", R"({"id":1,"fires_at":"2026-01-01T00:00:00Z"})", false},
      {"blank_title", R"({"id":1,"title":"  ","fires_at":"2026-01-01T00:00:00Z"})", false},
      {"bad_time", R"({"id":1,"title":"t","fires_at":"yesterday"})", false},
      {"id_text", R"({"id":"1","title":"t","fires_at":"2026-01-01T00:00:00Z"})", false},
      {"not_a_map", R"([1])", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<LoggedReminder> entry = LoggedReminder::fromJson(json::Json::parse(c.json));
    ASSERT_EQ(entry.has_value(), c.kept);
    if (!entry) continue;
    EXPECT_EQ(entry->category, c.category);
    EXPECT_EQ(entry->payload, c.payload);
    EXPECT_FALSE(entry->readAt);
    EXPECT_FALSE(entry->hidden);
  }
  // Every field that can be lost survives a round trip when it is set. A damaged read_at or
  // hidden, unlike a damaged id, title or fires_at, does not cost the entry; it falls back to
  // unread and visible.
  const LoggedReminder read{.id = 5, .title = "t", .firesAt = wallNow(), .readAt = wallNow() + hours(1), .hidden = true};
  EXPECT_EQ(LoggedReminder::fromJson(read.toJson()), read);
  json::Json unreadable = read.toJson();
  unreadable["read_at"] = "soon";
  unreadable["hidden"] = "yes";
  EXPECT_FALSE(LoggedReminder::fromJson(unreadable)->readAt);
  EXPECT_FALSE(LoggedReminder::fromJson(unreadable)->hidden);
}

TEST_F(ReminderLogTest, MarkingReadAndHidingWorkOnThePublishedEntriesOfTheSignedInAccount) {
  await(ReminderLog::recordShown("a", "b", ReminderCategory::renewal, 41500, "catalog", scope()));
  // A copy, because the calls below replace the published entries while the test still needs this
  // one, also under the other account.
  const LoggedReminder entry = published().at(0);
  advance(seconds(5));
  await(ReminderLog::markRead(entry));
  ASSERT_TRUE(published()[0].readAt);
  EXPECT_EQ(*published()[0].readAt, wallNow());
  EXPECT_TRUE(await(ReminderLog::setHidden(published()[0], true)));
  EXPECT_TRUE(published()[0].hidden);
  EXPECT_EQ(stored()["items"][0]["hidden"], true);

  // An entry that is not in the published list is not changed.
  LoggedReminder stranger = entry;
  // The id is still 41500, so this shows that a matching id alone is not enough to change an
  // entry.
  stranger.title = "other";
  EXPECT_FALSE(await(ReminderLog::setHidden(stranger, false)));

  // Another account: its list is empty at once and the first account's entry does nothing.
  signIn("acc-2");
  EXPECT_TRUE(published().empty());
  EXPECT_FALSE(await(ReminderLog::setHidden(entry, false)));
  await(ReminderLog::markRead(entry));
  EXPECT_TRUE(published().empty());
  EXPECT_FALSE(storedText()) << "nothing was written for acc-2";

  // Back to the first account: its stored log comes back on restore.
  signOut();
  EXPECT_FALSE(await(ReminderLog::markReadSnapshot({entry}, wallNow(), scope()))) << "signed out";
  signIn("acc-1");
  // Signing in does not load the log by itself; the list stays empty until restore() reads the
  // stored text.
  EXPECT_TRUE(published().empty());
  await(ReminderLog::restore());
  ASSERT_EQ(published().size(), 1u);
  EXPECT_TRUE(published()[0].hidden);
}

// Goes through both ways a write can go wrong. A refused write completes without an error and
// simply changes nothing, while a thrown one ends in the returned future. In both cases the list
// and later reads stay with the last text the storage accepted.
TEST_F(ReminderLogTest, AFailedWriteKeepsThePreviousTextForReadsAndThePublishedList) {
  await(ReminderLog::recordShown("first", "", ReminderCategory::renewal, 41500, "home", scope()));
  const std::string before = *storedText();
  storage->refuse = true;
  await(ReminderLog::recordShown("second", "", ReminderCategory::renewal, 41501, "home", scope()));
  EXPECT_EQ(published().size(), 1u) << "the published list stays";
  // The preferences' memory holds the refused text, but the log reads the one on disk.
  ReminderLog::items().setValue({});
  await(ReminderLog::restore());
  ASSERT_EQ(published().size(), 1u);
  EXPECT_EQ(published()[0].title, "first");

  storage->refuse = false;
  storage->failing = true;
  Future<void> failing =
      settle(ReminderLog::recordShown("third", "", ReminderCategory::renewal, 41502, "home", scope()));
  EXPECT_TRUE(failing.hasError()) << "the write's failure reaches the caller";
  failing.ignore();
  storage->failing = false;
  await(ReminderLog::restore());
  EXPECT_EQ(published()[0].title, "first");

  // The next confirmed write starts from the confirmed text.
  advance(seconds(1));
  await(ReminderLog::recordShown("fourth", "", ReminderCategory::renewal, 41503, "home", scope()));
  ASSERT_EQ(published().size(), 2u);
  EXPECT_EQ(published()[1].title, "first");
  (void)before;
}

// Clearing empties the published list even when the storage refuses the removal. The log then
// returns with the next restore, so only a removal that went through makes it final.
TEST_F(ReminderLogTest, ClearForgetsTheAccountsLog) {
  await(ReminderLog::recordShown("a", "", ReminderCategory::renewal, 41500, "home", scope()));
  storage->refuse = true;
  await(ReminderLog::clear());
  EXPECT_TRUE(published().empty());
  await(ReminderLog::restore());
  EXPECT_EQ(published().size(), 1u) << "a refused removal leaves the log on disk";
  storage->refuse = false;
  await(ReminderLog::clear());
  EXPECT_FALSE(storedText());
  await(ReminderLog::restore());
  EXPECT_TRUE(published().empty());
}

// A refusal raises no error: the awaited calls complete normally, and only the missing text and
// the empty list show it. The scope is outdated as soon as the revision rises, although the owner
// is the same.
TEST_F(ReminderLogTest, ChangesForASignedOutOrOutdatedScopeAreRefused) {
  const ReminderAccountScope old = scope();
  MyAPI::accountRevision().raise();  // a token refresh: same owner, the old scope is outdated
  await(ReminderLog::recordShown("a", "", ReminderCategory::renewal, 41500, "home", old));
  EXPECT_FALSE(storedText());
  EXPECT_TRUE(published().empty());
  signOut();
  await(ReminderLog::recordShown("a", "", ReminderCategory::renewal, 41500, "home", scope()));
  EXPECT_TRUE(published().empty());
}

// Neither future is awaited before the second call starts, so the two overlap. If the restore
// published what it had read after the recording was done, the list would fall back from two
// entries to one.
TEST_F(ReminderLogTest, ARestoreOvertakenByAnotherPublicationIsDropped) {
  await(ReminderLog::recordShown("stored", "", ReminderCategory::renewal, 41500, "home", scope()));
  Future<void> restoring = ReminderLog::restore();
  Future<void> recording = ReminderLog::recordShown("newer", "", ReminderCategory::renewal, 41501, "home", scope());
  await(restoring);
  await(recording);
  EXPECT_EQ(published().size(), 2u);
  // A restore queued before an account change publishes nothing for the new account.
  Future<void> late = ReminderLog::restore();
  signIn("acc-2");
  await(late);
  EXPECT_TRUE(published().empty());
}

// The third argument is both the cutoff and the read time written into the entries. The reminder
// at t0 + 1 h is in the snapshot, unchanged, and lies before the fourth argument of t0 + 2 h, yet
// it stays unread because it comes after t0 + 30 s.
TEST(ReminderLogSnapshotTest, OnlyEntriesUnchangedSinceTheSnapshotAreMarked) {
  const time::WallTime t0 = *time::toWallTime(*time::parseIso8601("2026-03-01T12:00:00Z"));
  const LoggedReminder a{.id = 1, .title = "a", .firesAt = t0};
  const LoggedReminder b{.id = 2, .title = "b", .firesAt = t0 + seconds(1)};
  const LoggedReminder later{.id = 3, .title = "c", .firesAt = t0 + hours(1)};
  LoggedReminder changed = b;
  changed.body = "edited";
  const std::vector<LoggedReminder> result =
      ReminderLog::applyReadSnapshot({a, changed, later, LoggedReminder{.id = 4, .title = "d", .firesAt = t0}},
                                     {a, b, later}, t0 + seconds(30), t0 + hours(2));
  EXPECT_EQ(result[0].readAt, t0 + seconds(30));
  EXPECT_FALSE(result[1].readAt) << "changed since the snapshot";
  EXPECT_FALSE(result[2].readAt) << "after the cutoff";
  EXPECT_FALSE(result[3].readAt) << "appeared after the snapshot";
}

}  // namespace
}  // namespace korvel::app
