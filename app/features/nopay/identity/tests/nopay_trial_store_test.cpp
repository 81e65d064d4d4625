#include "app/features/nopay/identity/nopay_trial_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "app/features/nopay/identity/records/nopay_envelope.h"
#include "app/features/nopay/models/json/nopay_format_exception.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"

namespace korvel::app {
namespace {

using plugins::FakeSecureStorage;

const std::string kSecret = "Ab-_0123456789abcdefghijklmnopqrstuvwxyzABC";

class NopayTrialStoreTest : public testing::AppLoopTest {
 protected:
  NopayStoredTrial trial(std::int64_t id = 42) {
    return NopayStoredTrial{
        .trialId = id, .trialSecret = kSecret, .attemptId = "att-1", .flow = NopayFlow::c, .arm = "x", .savedAt = 1000};
  }
  std::optional<NopayStoredTrial> loadWith(const std::string& text) {
    storage->seed(NopayTrialStore::kTrialKey, text);
    NopayTrialStore fresh(storage);
    return await(fresh.load());
  }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<FakeSecureStorage> storage = std::make_shared<FakeSecureStorage>(executor);
  NopayTrialStore store{storage};
};

TEST_F(NopayTrialStoreTest, ATrialSurvivesARestartAndItsTextFormsHideTheSecret) {
  EXPECT_FALSE(store.loaded());
  settle(store.save(trial()));
  EXPECT_EQ(*storage->stored(NopayTrialStore::kTrialKey),
            R"({"trial_id":42,"trial_secret":")" + kSecret + R"(","attempt_id":"att-1","flow":"C","arm":"x","saved_at":1000})");
  NopayTrialStore restarted(storage);
  EXPECT_EQ(await(restarted.load()), trial());
  EXPECT_TRUE(restarted.loaded());
  EXPECT_EQ(restarted.credentials(), (NopayTrialCredentials{42, kSecret}));
  EXPECT_EQ(restarted.credentials()->headerValue(), "42:" + kSecret);

  std::ostringstream shown;
  shown << trial() << " " << trial().credentials();
  EXPECT_EQ(shown.str(), "NopayStoredTrial(42) NopayTrialCredentials(42)");
}

// What a stored text reads as, and whether an unreadable one is deleted.
TEST_F(NopayTrialStoreTest, StoredTextsReadLeniently) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<NopayStoredTrial> read;
    bool deleted;
  };
  const std::string s = kSecret;
  const Case cases[] = {
      {"bare record, real id", R"({"trial_id":12.7,"trial_secret":"s"})",
       NopayStoredTrial{.trialId = 12, .trialSecret = "s"}, false},
      {"nulls are absent, unknown flow is none", R"({"trial_id":5,"trial_secret":"s","attempt_id":7,"flow":"Z","arm":null,"saved_at":9.9})",
       NopayStoredTrial{.trialId = 5, .trialSecret = "s", .savedAt = 9}, false},
      {"empty secret", R"({"trial_id":5,"trial_secret":""})", std::nullopt, true},
      {"numeric flow", R"({"trial_id":5,"trial_secret":"s","flow":2})", std::nullopt, true},
      {"object arm", R"({"trial_id":5,"trial_secret":"s","arm":{}})", std::nullopt, true},
      {"text saved_at", R"({"trial_id":5,"trial_secret":"s","saved_at":"9"})", std::nullopt, true},
      {"text trial id", R"({"trial_id":"5","trial_secret":"s"})", std::nullopt, true},
      {"not JSON", "{trial", std::nullopt, true},
      {"duplicate key", R"({"trial_id":5,"trial_id":6,"trial_secret":"s"})", std::nullopt, true},
      {"too long", R"({"trial_id":5,"trial_secret":")" + std::string(NopayStoredTrial::kMaxTextBytes, 'a') + "\"}",
       std::nullopt, true},
      {"empty text", "", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(loadWith(c.text), c.read);
    EXPECT_EQ(!storage->stored(NopayTrialStore::kTrialKey).has_value(), c.deleted);
  }
}

TEST_F(NopayTrialStoreTest, StorageFailuresReachOnlyTheCallerOfSave) {
  storage->seed(NopayTrialStore::kTrialKey, trial().toJsonText());
  storage->setFaults({.failReads = true});
  EXPECT_EQ(await(store.load()), std::nullopt);
  EXPECT_TRUE(store.loaded());
  EXPECT_TRUE(storage->stored(NopayTrialStore::kTrialKey)) << "an entry that cannot be read stays";

  storage->setFaults({.refuseWrites = true, .refuseDeletes = true});
  auto saved = settle(store.save(trial(7)));
  EXPECT_TRUE(saved.hasError()) << "a failed write reaches the caller";
  (void)saved.error();
  EXPECT_EQ(store.credentials()->trialId, 7) << "and the trial stays in memory";
  EXPECT_FALSE(settle(store.clear()).hasError());
  EXPECT_FALSE(settle(store.saveProfile(7, "single", {{"payload", "p"}, {"signature", "s"}})).hasError());
  EXPECT_FALSE(settle(store.loadProfile(7)).hasError());
}

TEST_F(NopayTrialStoreTest, ClearIsSeenAtOnceAndRemovesBothEntries) {
  settle(store.save(trial()));
  settle(store.saveProfile(42, "pair", {{"payload", "p"}, {"signature", "s"}}));
  auto cleared = store.clear();
  EXPECT_EQ(store.credentials(), std::nullopt) << "before the deletions have finished";
  settle(cleared);
  EXPECT_FALSE(storage->stored(NopayTrialStore::kTrialKey));
  EXPECT_FALSE(storage->stored(NopayTrialStore::kProfileKey));
}

// A save while the first load is still reading must not be undone by what the load read.
TEST_F(NopayTrialStoreTest, ASaveDuringTheFirstLoadWins) {
  storage->seed(NopayTrialStore::kTrialKey, trial(1).toJsonText());
  auto first = store.load();
  auto second = store.load();
  settle(store.save(trial(2)));
  EXPECT_EQ(await(first)->trialId, 2);
  EXPECT_EQ(await(second)->trialId, 2);
  EXPECT_EQ(store.credentials()->trialId, 2);
  int reads = 0;
  for (const auto& call : storage->calls()) reads += call.operation == "read";
  EXPECT_EQ(reads, 1) << "loads in flight together read once";
}

TEST_F(NopayTrialStoreTest, ProfilesBelongToTheirTrial) {
  const json::Json envelope = {{"payload", "p"}, {"signature", "s"}, {"kid", "k1"}};
  settle(store.saveProfile(8, "pair", envelope));
  const auto mine = await(store.loadProfile(8));
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->envelope, envelope);
  EXPECT_EQ(mine->mode, "pair");
  EXPECT_EQ(await(store.loadProfile(7)), std::nullopt) << "another trial's profile";

  struct Case {
    const char* name;
    std::string text;
    bool reads;
  };
  const Case cases[] = {
      {"same id as a real number", R"({"trial_id":8.0,"mode":"single","envelope":{}})", true},
      {"text id", R"({"trial_id":"8","mode":"single","envelope":{}})", false},
      {"numeric mode", R"({"trial_id":8,"mode":1,"envelope":{}})", false},
      {"text envelope", R"({"trial_id":8,"mode":"single","envelope":"{}"})", false},
      {"not JSON", "{", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    storage->seed(NopayTrialStore::kProfileKey, c.text);
    EXPECT_EQ(await(store.loadProfile(8)).has_value(), c.reads) << c.name;
    EXPECT_TRUE(storage->stored(NopayTrialStore::kProfileKey)) << c.name << ": an unreadable profile is only ignored";
  }
}

TEST(NopayEnvelopeTest, NeedsTextPayloadAndSignatureAndKeepsTheRest) {
  const json::Json full = {{"payload", "cA=="}, {"signature", "c2ln"}, {"v", 2}};
  const NopayEnvelope envelope = NopayEnvelope::fromJson(full);
  EXPECT_EQ(envelope.json(), full);
  EXPECT_EQ(envelope.toJsonString(), R"({"payload":"cA==","signature":"c2ln","v":2})");
  for (const json::Json& bad : {json::Json{{"payload", "p"}, {"signature", 5}}, json::Json{{"signature", "s"}},
                                json::Json::array(), json::Json("text")}) {
    try {
      (void)NopayEnvelope::fromJson(bad);
      ADD_FAILURE() << bad.dump();
    } catch (const NopayFormatException& e) {
      EXPECT_EQ(e.text(), "envelope: payload and signature");
    }
  }
}

}  // namespace
}  // namespace korvel::app
