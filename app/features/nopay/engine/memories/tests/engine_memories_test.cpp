/*
 * Runs the start, IPv6 and device account memories against a scripted preferences storage and
 * checks both what they answer and what they leave stored. The fixture installs the storage, and
 * the tests reach the same preferences through prefs(), either to plant a text before a load or to
 * look at the keys after a save. Tables of stored texts cover lenient reading, and one test makes
 * the writes fail to show that the memories carry on. The mark functions are checked directly,
 * next to the memory that stores their result.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/engine/memories/nopay_device_account_memory.h"
#include "app/features/nopay/engine/memories/nopay_end_shown_mark.h"
#include "app/features/nopay/engine/memories/nopay_ipv6_memory.h"
#include "app/features/nopay/engine/memories/nopay_start_memory.h"
#include "app/features/nopay/pick/budgets/nopay_pick_budgets.h"
#include "app/features/nopay/pick/candidates/candidate.h"
#include "app/features/nopay/pick/candidates/entry_candidate.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/scripted_preferences_storage.h"

namespace korvel::app {
namespace {

class EngineMemoriesTest : public testing::AppLoopTest {
 protected:
  // storage is declared last, yet its initializer runs before this body, so the pointer handed
  // over is already set.
  EngineMemoriesTest() { Preferences::setStorage(storage); }

  std::shared_ptr<Preferences> prefs() { return await(Preferences::getInstance()); }
  void storeText(std::string_view key, const std::string& text) { settle(prefs()->setString(std::string(key), text)); }

  // A start answer with what must not be stored (a secret, hosts, ports) next to what must be. The
  // exits are listed with rank 2 first, so that a test can see them come out in rank order.
  static NopayStart start(std::int64_t trialId) {
    return NopayStart::fromJson(json::Json{
        {"contract", "nopay-1"},
        {"trial_id", trialId},
        {"trial_secret", "s3cr3t-value"},
        {"minutes", 12},
        {"pair_available", true},
        {"country", {{"code", "RU"}, {"name", "Russia"}, {"basis", "ip"}, {"check_url", "https://ru.example/c"}}},
        {"direct_country", {{"code", "RU"}, {"name", "Russia"}, {"basis", "ip"}}},
        {"singles", json::Json::array({{{"cid", "c1"}, {"host", "198.51.100.7"}, {"port", 2222}, {"country", "NL"}}})},
        {"entries", json::Json::array({{{"cid", "e1"},
                                        {"host", "203.0.113.9"},
                                        {"port", 2022},
                                        {"country", "RU"},
                                        {"exits", json::Json::array({{{"xid", "x2"}, {"rank", 2}, {"country", "DE"}},
                                                                     {{"xid", "x1"}, {"rank", 1}, {"country", "FI"}}})}}})},
    });
  }

  std::shared_ptr<testing::ScriptedPreferencesStorage> storage = std::make_shared<testing::ScriptedPreferencesStorage>();
};

TEST_F(EngineMemoriesTest, StartMemoryKeepsNoAddressOrSecretAndAnswersOnlyItsTrial) {
  NopayStartMemory memory;
  settle(memory.save(start(7)));

  // The raw text is searched, because a loaded start would not show a value that was written but
  // is skipped on reading.
  const std::string text = prefs()->getString(NopayStartMemory::kStartKey).value();
  EXPECT_EQ(text.find("198.51.100.7"), std::string::npos);
  EXPECT_EQ(text.find("203.0.113.9"), std::string::npos);
  EXPECT_EQ(text.find("s3cr3t"), std::string::npos);

  const std::optional<NopayStart> loaded = await(memory.load(7));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->contract, "nopay-1");
  EXPECT_EQ(loaded->trialId, 7);
  EXPECT_TRUE(loaded->trialSecret.empty());
  EXPECT_EQ(loaded->minutes, 12);
  EXPECT_TRUE(loaded->pairAvailable);
  EXPECT_EQ(loaded->country->checkUrl, "https://ru.example/c");
  // Only the first country was given a link; the second must come back without one and not with an
  // empty text.
  EXPECT_FALSE(loaded->directCountry->checkUrl);
  ASSERT_EQ(loaded->singles.size(), 1u);
  EXPECT_EQ(loaded->singles[0]->cid, "c1");
  EXPECT_EQ(loaded->singles[0]->host, "-");
  EXPECT_EQ(loaded->singles[0]->port, 22);
  ASSERT_EQ(loaded->entries.size(), 1u);
  EXPECT_EQ(loaded->entries[0]->host, "-");
  EXPECT_EQ(loaded->entries[0]->port, 22);
  ASSERT_EQ(loaded->entries[0]->exits.size(), 2u);
  // x1 has rank 1 but came second in the answer.
  EXPECT_EQ(loaded->entries[0]->exits[0].xid, "x1");
  ASSERT_TRUE(loaded->pick);
  // The rebuilt start must carry a budgets object with the default values, not a null pointer.
  EXPECT_EQ(*loaded->pick, NopayPickBudgets{});
  EXPECT_FALSE(loaded->flow);
  EXPECT_FALSE(loaded->status);

  // Asking for trial 8 answers none but must not remove what trial 7 stored.
  EXPECT_FALSE(await(memory.load(8)));
  EXPECT_TRUE(prefs()->getString(NopayStartMemory::kStartKey)) << "another trial's memory stays stored";
}

TEST_F(EngineMemoriesTest, StartMemoryReadsStoredTextsLeniently) {
  // pairAvailable and minutes are compared only in cases that load; in the others they are
  // fillers.
  struct Case {
    const char* name;
    std::string text;
    bool loads;
    bool pairAvailable;
    std::optional<std::int64_t> minutes;
  };
  // A wrong kind in an optional field falls back to its default, while a wrong trial id or one
  // unreadable candidate refuses the whole text. The "too long" text is valid JSON for trial 7, so
  // only its length can refuse it: the padding alone is 262144 bytes, and the rest takes it over
  // the limit.
  const std::vector<Case> cases = {
      {"bare", R"({"trial_id":7})", true, false, std::nullopt},
      {"minutes null", R"({"trial_id":7,"minutes":null,"pair_available":true})", true, true, std::nullopt},
      {"pair flag of the wrong kind", R"({"trial_id":7,"pair_available":"yes","minutes":5})", true, false, 5},
      {"not an object", R"([7])", false, false, std::nullopt},
      {"not JSON", "{trial_id:7", false, false, std::nullopt},
      {"trial id as text", R"({"trial_id":"7"})", false, false, std::nullopt},
      {"a candidate that no longer reads", R"({"trial_id":7,"singles":[{"cid":"c1"}]})", false, false, std::nullopt},
      {"too long", R"({"trial_id":7,"pad":")" + std::string(NopayStartMemory::kMaxStoredBytes, 'x') + R"("})", false,
       false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storeText(NopayStartMemory::kStartKey, c.text);
    NopayStartMemory memory;
    const std::optional<NopayStart> loaded = await(memory.load(7));
    ASSERT_EQ(loaded.has_value(), c.loads);
    if (!loaded) continue;
    EXPECT_EQ(loaded->pairAvailable, c.pairAvailable);
    EXPECT_EQ(loaded->minutes, c.minutes);
  }
}

TEST_F(EngineMemoriesTest, EndShownMarkIsWrittenRemovedAndMatchedByTrial) {
  EXPECT_EQ(nopayEndShownMark(42, 1, false), "42:1:false");
  EXPECT_EQ(nopayEndShownMark(42, 2, true), "42:2:true");
  struct Case {
    std::int64_t trialId;
    bool matches;
  };
  // The ids share digits with 17 on purpose. For 170 the prefix "170:" meets "17:1", for 1 the
  // prefix "1:" meets "17", and for 7 the prefix "7:" meets "17"; only "17:" fits.
  for (const Case& c : std::vector<Case>{{17, true}, {170, false}, {1, false}, {7, false}}) {
    SCOPED_TRACE(c.trialId);
    EXPECT_EQ(nopayEndShownMarkIsFor("17:1:false", c.trialId), c.matches);
  }

  NopayStartMemory memory;
  // The start is stored as well, so that clear has both keys to remove further down.
  settle(memory.save(start(17)));
  settle(memory.saveEndShownFor("17:1:false"));
  EXPECT_EQ(await(memory.loadEndShownFor()), "17:1:false");
  settle(memory.saveEndShownFor(""));
  EXPECT_FALSE(prefs()->containsKey(NopayStartMemory::kEndShownKey)) << "an empty mark removes the key";
  EXPECT_FALSE(await(memory.loadEndShownFor()));

  // The mark was removed just above, so it is written again; without this the last check would
  // pass even if clear left the mark alone.
  settle(memory.saveEndShownFor("17:1:true"));
  settle(memory.clear());
  EXPECT_FALSE(prefs()->containsKey(NopayStartMemory::kStartKey));
  EXPECT_FALSE(prefs()->containsKey(NopayStartMemory::kEndShownKey));
}

TEST_F(EngineMemoriesTest, MemoriesSwallowStorageFailures) {
  NopayStartMemory starts;
  NopayIpv6Memory ipv6;
  // From here the storage refuses writes, and awaiting a save or a clear must still end without an
  // exception.
  storage->writes = testing::ScriptedPreferencesStorage::Writes::fail;
  EXPECT_NO_THROW(await(starts.save(start(7))));
  EXPECT_NO_THROW(await(starts.clear()));
  EXPECT_NO_THROW(await(ipv6.save(7, {})));
  EXPECT_NO_THROW(await(ipv6.clear()));
  storage->writes = testing::ScriptedPreferencesStorage::Writes::keep;
  // The same ipv6 object is used again, so this save goes through the queue that has just carried
  // a save and a clear under the failing storage.
  settle(ipv6.save(7, {.state = {.available = true, .enabled = false}, .profile = true}));
  EXPECT_TRUE(await(ipv6.load(7))) << "the queue goes on after failed writes";
}

TEST_F(EngineMemoriesTest, Ipv6MemoryReadsItsTrialWithDefaults) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<NopayIpv6Recall> recall;
  };
  // Only the trial id can refuse an object; the other fields fall back. A profile stored as text
  // becomes unknown, not false, and trial 90 is not taken for 9 although its digits begin alike.
  const std::vector<Case> cases = {
      {"complete", R"({"trial_id":9,"available":true,"enabled":false,"profile":true})",
       NopayIpv6Recall{{.available = true, .enabled = false}, true}},
      {"enabled missing", R"({"trial_id":9,"available":true})", NopayIpv6Recall{{.available = true, .enabled = true}, {}}},
      {"available missing", R"({"trial_id":9})", NopayIpv6Recall{{.available = false, .enabled = true}, {}}},
      {"profile as text", R"({"trial_id":9,"available":true,"profile":"true"})",
       NopayIpv6Recall{{.available = true, .enabled = true}, {}}},
      {"another trial", R"({"trial_id":90,"available":true})", std::nullopt},
      {"not an object", R"(true)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storeText(NopayIpv6Memory::kKey, c.text);
    NopayIpv6Memory memory;
    EXPECT_EQ(await(memory.load(9)), c.recall);
  }

  NopayIpv6Memory memory;
  settle(memory.save(9, {.state = {.available = true, .enabled = true}, .profile = std::nullopt}));
  // Comparing the whole text also fixes the order of the keys and the compact form without spaces.
  EXPECT_EQ(prefs()->getString(NopayIpv6Memory::kKey), R"({"trial_id":9,"available":true,"enabled":true})")
      << "an unknown profile is left out";
  settle(memory.clear());
  EXPECT_FALSE(prefs()->containsKey(NopayIpv6Memory::kKey));
}

TEST_F(EngineMemoriesTest, DeviceAccountMarkTellsFirstRunsFromEarlierOnes) {
  {
    SCOPED_TRACE("first run");
    NopayDeviceAccountMemory memory;
    EXPECT_EQ(await(memory.load()), std::optional<bool>(false));
    // The load itself must store false. Once an analytics identity is stored too, a device without
    // the mark would answer unknown instead of a first run.
    EXPECT_EQ(prefs()->getBool(NopayDeviceAccountMemory::kKey), std::optional<bool>(false));
    settle(memory.markSeen());
    EXPECT_EQ(await(memory.load()), std::optional<bool>(true));
  }
  {
    SCOPED_TRACE("the app ran here before the mark existed");
    // The block above left the mark at true, and a stored mark is answered before the earlier-run
    // key is looked at, so it has to go first.
    settle(prefs()->remove(std::string(NopayDeviceAccountMemory::kKey)));
    // Only the presence of this key counts; its value is not read.
    settle(prefs()->setString(std::string(NopayDeviceAccountMemory::kEarlierRunKey), "device-1"));
    NopayDeviceAccountMemory memory;
    EXPECT_EQ(await(memory.load()), std::nullopt);
    EXPECT_FALSE(prefs()->containsKey(NopayDeviceAccountMemory::kKey)) << "nothing is stored";
  }
}

}  // namespace
}  // namespace korvel::app
