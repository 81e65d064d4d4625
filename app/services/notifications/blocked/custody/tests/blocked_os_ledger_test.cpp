/*
 * Exercises the ledger through real Preferences over a storage double that can refuse or delay
 * single writes. The fixture signs in an account, builds owners whose epoch is one repeated digit,
 * and drives the futures on the test loop. The tests then compare what is stored, what the
 * inventory reports and which taps are owned, across restarts, epochs, accounts and failures.
 * Since the ledger's id set is process-wide, each test resets it before and after.
 */
#include "app/services/notifications/blocked/custody/blocked_os_ledger.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/json/reader.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {
namespace {

using toolkit::async::Completer;
using toolkit::async::Future;

// Memory storage that can refuse the writes or removals of chosen keys, or hold a write
// until the test lets it through.
class LedgerStorage final : public PreferencesStorage {
 public:
  Future<json::Json> getAll() override { return memory.getAll(); }
  Future<bool> setValue(std::string key, json::Json value) override {
    // A refusal answers false and leaves memory untouched, which is the answer the ledger turns
    // into a StateError.
    if (refusedWrites.count(key) != 0) return toolkit::async::makeReadyFuture(false);
    if (holdWrites) {
      held.emplace_back();
      Future<bool> answer = held.back().future();
      // The value is handed to memory at once; only the answer waits, until the test completes the
      // matching entry of held.
      memory.setValue(std::move(key), std::move(value));
      return answer;
    }
    return memory.setValue(std::move(key), std::move(value));
  }
  Future<bool> remove(std::string key) override {
    if (refusedRemovals.count(key) != 0) return toolkit::async::makeReadyFuture(false);
    return memory.remove(std::move(key));
  }
  Future<bool> clear() override { return memory.clear(); }

  MemoryPreferencesStorage memory;
  std::set<std::string> refusedWrites;
  std::set<std::string> refusedRemovals;
  bool holdWrites = false;
  std::vector<Completer<bool>> held;
};

// The storage sees keys with the Preferences prefix, so the refusal sets must name them in that
// form.
std::string stored(const char* key) { return std::string(Preferences::kKeyPrefix) + key; }

class BlockedOsLedgerTest : public testing::AppLoopTest {
 protected:
  BlockedOsLedgerTest() {
    // Ids left in the process-wide set by an earlier test would otherwise turn up in this one's
    // inventory.
    BlockedOsLedger::reset();
    Preferences::setStorage(storage);
    signIn("acc-1");
  }
  ~BlockedOsLedgerTest() override {
    BlockedOsLedger::reset();
    MyAPI::accessToken.reset();
  }

  static void signIn(const std::string& owner) {
    MyAPI::accessToken = testing::accessTokenOf(owner);
    // Raising the revision outdates the scopes captured before it, even when the same account
    // signs in again.
    MyAPI::accountRevision().raise();
  }

  // An owner of the signed-in account; `epochDigit` tells epochs apart.
  BlockedOsOwnerPtr owner(char epochDigit = 'a') {
    // The account is captured here, so signIn must come first. The callback reads starterHolds at
    // each check, so clearing the flag also outdates owners made earlier.
    return std::make_shared<BlockedOsOwner>(ReminderAccount::capture(), std::string(64, epochDigit),
                                            std::string(32, 'c'), std::string(64, 'd'), "1001",
                                            [this] { return starterHolds; });
  }
  static BlockedOsNotice noticeOf(BlockedOsOwnerPtr owner, int id, const std::string& noticeId) {
    return BlockedOsNotice{std::move(owner), id, noticeId, "Site blocked", "a.example\nBlocked by rule: a", "Why?"};
  }
  // A notice id of the lower-case form whose last digits are `n`.
  static std::string noticeIdOf(int n) {
    // Padding keeps the last group at 12 digits: 70 becomes "000000000070". A shorter group would
    // make the notice invalid.
    std::string tail = std::to_string(n);
    return "0f1e2d3c-4b5a-4978-8a6b-" + std::string(12 - tail.size(), '0') + tail;
  }

  bool remember(const BlockedOsNotice& notice) { return await(BlockedOsLedger::remember(notice)); }
  bool ownsTap(BlockedOsOwnerPtr who, std::optional<int> id, const std::string& noticeId) {
    return await(BlockedOsLedger::ownsTap(std::move(who), id, noticeId));
  }
  std::set<int> inventory() { return await(BlockedOsLedger::inventory()); }
  std::optional<std::vector<std::string>> storedIds() {
    return await(Preferences::getInstance())->getStringList(BlockedOsLedger::kOwnedIdsKey);
  }
  std::optional<std::string> storedTaps(const std::string& account = "acc-1") {
    return await(Preferences::getInstance())->getString(std::string(BlockedOsLedger::kTapsKey) + ".owner." + account);
  }
  // A new run of the app over the same storage: nothing of this run's memory is left.
  void restart() {
    BlockedOsLedger::reset();
    Preferences::setStorage(storage);
  }
  template <class T>
  std::string failureOf(Future<T> f) {
    // The future is settled without taking its value, so a failure stays in it as text to compare
    // instead of being thrown into the test.
    settle(f);
    return f.error() ? toolkit::async::describe(f.error()) : "no failure";
  }

  std::shared_ptr<LedgerStorage> storage = std::make_shared<LedgerStorage>();

 public:
  // Whether the start that made the owners still holds them.
  bool starterHolds = true;
};

TEST_F(BlockedOsLedgerTest, RemembersTheIdAppWideAndTheNoticeInItsSlotForTheAccount) {
  const BlockedOsOwnerPtr current = owner();
  ASSERT_TRUE(remember(noticeOf(current, 43006, noticeIdOf(1))));
  ASSERT_TRUE(remember(noticeOf(current, 43001, noticeIdOf(2))));
  // The higher id was remembered first; the stored list is ascending all the same.
  EXPECT_EQ(storedIds(), (std::vector<std::string>{"43001", "43006"}));
  EXPECT_EQ(inventory(), (std::set<int>{43001, 43006}));
  EXPECT_EQ(json::parse(storedTaps().value_or("")).value(), (json::Json{{"owner_epoch", std::string(64, 'a')},
                              {"taps", {{"43006", noticeIdOf(1)}, {"43001", noticeIdOf(2)}}}}));

  struct Case {
    const char* name;
    std::optional<int> id;
    std::string noticeId;
    bool owned;
  };
  // Notice 1 sits in slot 43006 and notice 2 in 43001. Asking 43001 for notice 1 therefore fails,
  // while notice 2 without an id is found by the scan over the slots.
  const Case cases[] = {
      {"its_slot", 43006, noticeIdOf(1), true},
      {"another_slot", 43001, noticeIdOf(1), false},
      {"no_id_any_slot", std::nullopt, noticeIdOf(2), true},
      {"never_shown", std::nullopt, noticeIdOf(3), false},
      {"empty_slot", 43010, noticeIdOf(1), false},
      {"id_outside_the_range", 42000, noticeIdOf(1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ownsTap(current, c.id, c.noticeId), c.owned);
  }
}

TEST_F(BlockedOsLedgerTest, AReusedSlotOwnsOnlyItsLatestNotice) {
  const BlockedOsOwnerPtr current = owner();
  ASSERT_TRUE(remember(noticeOf(current, 43006, noticeIdOf(6))));
  ASSERT_TRUE(remember(noticeOf(current, 43006, noticeIdOf(70))));
  EXPECT_FALSE(ownsTap(current, 43006, noticeIdOf(6)));
  // The scan over all slots must not find the old notice either: its entry was overwritten, not
  // moved.
  EXPECT_FALSE(ownsTap(current, std::nullopt, noticeIdOf(6)));
  EXPECT_TRUE(ownsTap(current, 43006, noticeIdOf(70)));
}

TEST_F(BlockedOsLedgerTest, TheInventorySurvivesARestartAndIsMergedIntoTheNextRunsIds) {
  ASSERT_TRUE(remember(noticeOf(owner(), 43002, noticeIdOf(1))));
  ASSERT_TRUE(remember(noticeOf(owner(), 43003, noticeIdOf(2))));

  restart();
  EXPECT_EQ(inventory(), (std::set<int>{43002, 43003})) << "the earlier run's notifications can be withdrawn";
  // The new owner has another epoch, yet the earlier ids are kept: the id list carries no epoch,
  // unlike the tap map.
  ASSERT_TRUE(remember(noticeOf(owner('b'), 43004, noticeIdOf(3))));
  EXPECT_EQ(storedIds(), (std::vector<std::string>{"43002", "43003", "43004"}));

  ASSERT_EQ(failureOf(BlockedOsLedger::forgetInventory()), "no failure");
  // The key itself is removed, which differs from storing an empty list.
  EXPECT_EQ(storedIds(), std::nullopt);
  EXPECT_EQ(inventory(), std::set<int>{});
}

TEST_F(BlockedOsLedgerTest, TheStoredIdsAreReadPastForeignTexts) {
  ASSERT_TRUE(await(await(Preferences::getInstance())
                        ->setStringList(BlockedOsLedger::kOwnedIdsKey,
                                        {"43001", "", "abc", "42000", "43064", "+43002", " 43003", "43063", "0x43005",
                                         "99999999999999999999999"})));
  // Of the ten texts two survive. 42000 and 43064 are numbers outside the range, and 43063 is its
  // last id; the signed, spaced, hexadecimal and overlong texts are not read as ids.
  EXPECT_EQ(inventory(), (std::set<int>{43001, 43063}));
}

TEST_F(BlockedOsLedgerTest, TapsOfAnotherEpochAreRefusedAndANewEpochStartsTheLedgerOver) {
  const BlockedOsOwnerPtr earlier = owner('a');
  ASSERT_TRUE(remember(noticeOf(earlier, 43006, noticeIdOf(1))));
  const BlockedOsOwnerPtr later = owner('b');
  EXPECT_FALSE(ownsTap(later, 43006, noticeIdOf(1))) << "a notice of an earlier start";

  // This show finds a record stamped with the 'a' epoch, so it begins with an empty map and
  // replaces the whole record.
  ASSERT_TRUE(remember(noticeOf(later, 43007, noticeIdOf(2))));
  // The earlier owner is still current in itself; it is refused because the record now names the
  // other epoch.
  EXPECT_FALSE(ownsTap(earlier, 43007, noticeIdOf(2)));
  EXPECT_FALSE(ownsTap(later, 43006, noticeIdOf(1))) << "the earlier epoch's slots are gone";
  EXPECT_TRUE(ownsTap(later, 43007, noticeIdOf(2)));
  // The ids stay known for the withdrawal of both starts' notifications.
  EXPECT_EQ(inventory(), (std::set<int>{43006, 43007}));
}

TEST_F(BlockedOsLedgerTest, TheTapLedgerIsTheAccountsOwn) {
  ASSERT_TRUE(remember(noticeOf(owner(), 43006, noticeIdOf(1))));
  signIn("acc-2");
  // With equal epochs only the account in the key separates the two owners, so the refusal shows
  // that the key does its part.
  const BlockedOsOwnerPtr other = owner();  // same epoch digits, another account
  EXPECT_FALSE(ownsTap(other, 43006, noticeIdOf(1)));
  EXPECT_EQ(storedTaps("acc-2"), std::nullopt);
  EXPECT_NE(storedTaps("acc-1"), std::nullopt);
}

TEST_F(BlockedOsLedgerTest, NothingIsRememberedOrOwnedForAnOwnerOrNoticeThatDoesNotQualify) {
  struct Case {
    const char* name;
    // The cases are captureless lambdas held as plain function pointers, so the fixture is passed
    // in rather than captured.
    void (*spoil)(BlockedOsLedgerTest&, BlockedOsNotice&);
  };
  const Case cases[] = {
      {"no_owner", [](BlockedOsLedgerTest&, BlockedOsNotice& n) { n.owner.reset(); }},
      {"retired_owner", [](BlockedOsLedgerTest&, BlockedOsNotice& n) { n.owner->retire(); }},
      {"starter_let_go", [](BlockedOsLedgerTest& t, BlockedOsNotice&) { t.starterHolds = false; }},
      {"signed_in_again", [](BlockedOsLedgerTest&, BlockedOsNotice&) { signIn("acc-1"); }},
      {"invalid_owner",
       [](BlockedOsLedgerTest& t, BlockedOsNotice& n) {
         // All parts but the epoch are well formed and the owner is current, so valid() alone has
         // to stop it.
         n.owner = std::make_shared<BlockedOsOwner>(ReminderAccount::capture(), "not-hex", std::string(32, 'c'),
                                                    std::string(64, 'd'), "1001", [&t] { return t.starterHolds; });
       }},
      {"invalid_notice", [](BlockedOsLedgerTest&, BlockedOsNotice& n) { n.title.clear(); }},
      {"id_outside_the_range", [](BlockedOsLedgerTest&, BlockedOsNotice& n) { n.id = 42000; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    starterHolds = true;
    // Undoes the previous case before the owner is built, since the owner captures the account at
    // that moment. The cases share one storage, so a single stray write would also fail those
    // after it.
    signIn("acc-1");
    BlockedOsNotice notice = noticeOf(owner(), 43006, noticeIdOf(1));
    c.spoil(*this, notice);
    EXPECT_FALSE(remember(notice));
    // The checks come before the first write, so a refused notice leaves neither an id nor a tap
    // record.
    EXPECT_EQ(storedIds(), std::nullopt);
    EXPECT_EQ(storedTaps(), std::nullopt);
  }

  // A tap for an owner that is no longer current is not honoured, even for its own notice.
  starterHolds = true;
  const BlockedOsOwnerPtr current = owner();
  ASSERT_TRUE(remember(noticeOf(current, 43006, noticeIdOf(1))));
  // The record still matches slot and notice here; only the retirement changes the answer.
  current->retire();
  EXPECT_FALSE(ownsTap(current, 43006, noticeIdOf(1)));
}

TEST_F(BlockedOsLedgerTest, AnOwnerOutdatedWhileTheIdsAreWrittenGetsNoTapEntry) {
  const BlockedOsOwnerPtr current = owner();
  storage->holdWrites = true;
  Future<bool> remembering = BlockedOsLedger::remember(noticeOf(current, 43006, noticeIdOf(1)));
  // Runs the coroutine up to the held answer of its first write, so the retirement below falls
  // exactly between the two writes.
  executor.runUntilIdle();
  ASSERT_EQ(storage->held.size(), 1u) << "the id list's write";
  current->retire();
  storage->held[0].complete(true);
  // Writes are still being held, so a tap write made by mistake would wait in held and this future
  // would not finish.
  EXPECT_FALSE(await(remembering));
  EXPECT_EQ(storedTaps(), std::nullopt);
  EXPECT_EQ(inventory(), (std::set<int>{43006})) << "the id is known for the withdrawal";
}

TEST_F(BlockedOsLedgerTest, WritesThatFailRaiseTheirErrors) {
  storage->refusedWrites.insert(stored(BlockedOsLedger::kOwnedIdsKey));
  EXPECT_EQ(failureOf(BlockedOsLedger::remember(noticeOf(owner(), 43006, noticeIdOf(1)))),
            "StateError: Block notification inventory was not saved");
  // The id list is written first, so its failure ends the show before the tap record is touched.
  EXPECT_EQ(storedTaps(), std::nullopt) << "no tap entry for a notice whose id was not kept";

  // Assigning replaces the earlier refusal: the id list can now be saved and only the tap record
  // fails.
  storage->refusedWrites = {stored("notifications.blocked_os_taps.v1.owner.acc-1")};
  EXPECT_EQ(failureOf(BlockedOsLedger::remember(noticeOf(owner(), 43006, noticeIdOf(1)))),
            "StateError: Block notification tap ledger was not saved");

  storage->refusedRemovals.insert(stored(BlockedOsLedger::kOwnedIdsKey));
  EXPECT_EQ(failureOf(BlockedOsLedger::forgetInventory()), "StateError: Block notification cleanup inventory was not saved");
  // The store kept the list (removal refused) and this run still knows its ids.
  restart();
  // After the restart this run's set is empty, so 43006 can only come from the stored list.
  EXPECT_EQ(inventory(), (std::set<int>{43006}));
}

TEST_F(BlockedOsLedgerTest, AFailedCleanupKeepsThisRunsIdsForTheNextWithdrawal) {
  ASSERT_TRUE(remember(noticeOf(owner(), 43006, noticeIdOf(1))));
  storage->refusedRemovals.insert(stored(BlockedOsLedger::kOwnedIdsKey));
  EXPECT_NE(failureOf(BlockedOsLedger::forgetInventory()), "no failure");
  // Even when the stored list is gone by other means, this run's ids remain.
  ASSERT_TRUE(await(await(Preferences::getInstance())->setStringList(BlockedOsLedger::kOwnedIdsKey, {})));
  // The stored list is empty now, so 43006 comes from memory: the set is cleared only after a
  // successful removal.
  EXPECT_EQ(inventory(), (std::set<int>{43006}));
}

TEST_F(BlockedOsLedgerTest, AnUnreadableTapLedgerFailsBothTheShowAndTheTap) {
  const BlockedOsOwnerPtr current = owner();
  // The text is a JSON object cut off after its first key, so it cannot be parsed, unlike the
  // well-formed records of the wrong shape in the next test.
  ASSERT_TRUE(await(await(Preferences::getInstance())
                        ->setString("notifications.blocked_os_taps.v1.owner.acc-1", R"({"owner_epoch":)")));
  // Both calls must fail with an error rather than answer false, which would look like an ordinary
  // refusal.
  EXPECT_NE(failureOf(BlockedOsLedger::remember(noticeOf(current, 43006, noticeIdOf(1)))), "no failure");
  EXPECT_NE(failureOf(BlockedOsLedger::ownsTap(current, 43006, noticeIdOf(1))), "no failure");
}

TEST_F(BlockedOsLedgerTest, ATapLedgerOfTheWrongShapeOwnsNoTapAndAShowStartsItOver) {
  const BlockedOsOwnerPtr current = owner();
  const std::string epoch(64, 'a');
  // What a show leaves when it cannot use the old record: the current epoch and just the slot it
  // has shown.
  const json::Json fresh{{"owner_epoch", epoch}, {"taps", {{"43007", noticeIdOf(2)}}}};
  struct Case {
    const char* name;
    std::string stored;
    json::Json afterShow;
  };
  const Case cases[] = {
      {"a_list", R"(["43006"])", fresh},
      {"taps_a_list", R"({"owner_epoch":")" + epoch + R"(","taps":["43006"]})", fresh},
      {"epoch_a_number", R"({"owner_epoch":7,"taps":{"43006":")" + noticeIdOf(1) + "\"}}", fresh},
      {"no_taps", R"({"owner_epoch":")" + epoch + "\"}", fresh},
      // The epoch's map is kept as it is; only the slot shown is set.
      {"entry_not_a_text", R"({"owner_epoch":")" + epoch + R"(","taps":{"43006":7}})",
       json::Json{{"owner_epoch", epoch}, {"taps", {{"43006", 7}, {"43007", noticeIdOf(2)}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(await(await(Preferences::getInstance())
                          ->setString("notifications.blocked_os_taps.v1.owner.acc-1", c.stored)));
    // In "epoch_a_number" the slot holds exactly this notice id, but a numeric epoch never equals
    // the owner's text, so the tap is refused.
    EXPECT_FALSE(ownsTap(current, 43006, noticeIdOf(1)));
    // Without an id the scan meets the number 7 in "entry_not_a_text" and has to pass over it
    // without throwing.
    EXPECT_FALSE(ownsTap(current, std::nullopt, noticeIdOf(1)));
    ASSERT_TRUE(remember(noticeOf(current, 43007, noticeIdOf(2))));
    // Both sides are compared as parsed JSON, so the order of the members in the stored text does
    // not matter.
    EXPECT_EQ(json::parse(storedTaps().value_or("")).value(), c.afterShow);
  }
}

}  // namespace
}  // namespace korvel::app
