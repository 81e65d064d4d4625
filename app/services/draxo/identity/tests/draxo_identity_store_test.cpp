// The Draxo device keys in secure storage: creation, legacy take-over, rotation, forgetting,
// ownership and storage failures, on virtual time.

#include "app/services/draxo/identity/draxo_identity_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "lib/crypto/hex.h"
#include "lib/json/reader.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"

namespace korvel::app {
namespace {

using toolkit::async::Future;

// A single entry with no owner in its name, so nothing in the name tells which account it belongs
// to.
constexpr const char* kLegacy = "korvel.draxo.device.ed25519.v1";
const std::string kScope(64, 'c');

// Writes a stored entry by hand. The seed is one byte repeated 32 times, so a test can tell from
// the loaded bytes which entry they came from.
std::string entryOf(const std::string& keyId, std::uint8_t seedByte) {
  return R"({"key_id":")" + keyId + R"(","seed":")" + crypto::base64Encode(crypto::Bytes(32, seedByte)) + R"("})";
}

// The store is reached through static calls, so its setup outlives any one test. The constructor
// installs this fixture's storage and the destructor replaces the setup with a default one, so the
// next test does not inherit it.
class DraxoIdentityStoreTest : public testing::AppLoopTest {
 protected:
  DraxoIdentityStoreTest() { DraxoIdentityStore::configure({.storage = storage}); }
  ~DraxoIdentityStoreTest() override { DraxoIdentityStore::configure({}); }

  DraxoIdentity load(const std::string& owner, DraxoIdentityLoadOptions options = {}) {
    return await(DraxoIdentityStore::load(owner, std::move(options)));
  }
  // Uses settle() so that the failure stays in the future and can be turned into text, such as
  // "StateError: DRAXO identity ownership changed". A success gives "no failure", which then shows
  // up in the failed comparison.
  template <class T>
  std::string failureOf(Future<T> f) {
    Future<T> done = settle(f);
    if (!done.hasError()) return "no failure";
    return toolkit::async::describe(done.error());
  }
  // Leaves reads out and keeps the order of the calls. Refused writes are listed too, which the
  // retry test relies on when it counts attempts.
  std::vector<std::string> writesAndDeletes() const {
    std::vector<std::string> out;
    for (const auto& call : storage->calls()) {
      if (call.operation == "write" || call.operation == "delete") out.push_back(call.operation + " " + call.key);
    }
    return out;
  }

  toolkit::async::Executor::Scope scope{executor};
  // Some tests put a new storage here for each case. They must call configure() again afterwards,
  // since assigning this pointer does not change the one the store was given.
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
};

TEST_F(DraxoIdentityStoreTest, FirstLoadStoresAFreshKeyThatLaterLoadsReturn) {
  const DraxoIdentity first = load("12345");
  const std::optional<std::string> stored = storage->stored("korvel.draxo.device.ed25519.v2.12345");
  ASSERT_TRUE(stored);
  json::Result<json::Json> entry = json::parse(*stored);
  ASSERT_TRUE(entry.ok());
  EXPECT_EQ(entry.value().begin().key(), "key_id") << "key_id is written first";
  EXPECT_TRUE(crypto::isLowerHex(entry.value()["key_id"].get<std::string>(), 32));
  // Padded base64 turns each started group of 3 bytes into 4 characters: 32 bytes make 11 groups,
  // hence 44.
  EXPECT_EQ(entry.value()["seed"].get<std::string>().size(), 44u);
  EXPECT_EQ(first.keyId, entry.value()["key_id"].get<std::string>());

  ASSERT_TRUE(first.seed);
  ASSERT_EQ(first.seed->size(), 32u);
  ASSERT_TRUE(first.publicKey.starts_with("ssh-ed25519 "));
  // "ssh-ed25519 " with its space is 12 characters long; the base64 blob starts right after it.
  const std::optional<crypto::Bytes> blob = crypto::base64Decode(first.publicKey.substr(12));
  ASSERT_TRUE(blob);
  // The SSH blob is two length-prefixed fields: 4 + 11 bytes for the algorithm name and 4 + 32 for
  // the key, 51 in all.
  ASSERT_EQ(blob->size(), 51u);
  // The first length is a big-endian 11, the size of "ssh-ed25519".
  EXPECT_EQ(crypto::Bytes(blob->begin(), blob->begin() + 4), (crypto::Bytes{0, 0, 0, 11}));
  const crypto::Ed25519PublicKey key = crypto::ed25519PublicKeyFromSeed(*first.seed);
  EXPECT_TRUE(std::equal(key.begin(), key.end(), blob->end() - 32)) << "the blob ends with the seed's public key";

  // Nothing is passed from the first load to this one, so an equal key id and seed show that the
  // stored key was used again.
  const DraxoIdentity again = load("12345");
  EXPECT_EQ(again.keyId, first.keyId);
  EXPECT_EQ(*again.seed, *first.seed);
  EXPECT_NE(load("67890").keyId, first.keyId) << "one key per account";

  // Wiping through one copy wipes the bytes every copy shares.
  const DraxoIdentity copy = again;
  copy.wipeSeed();
  // The seed still has its 32 bytes: wiping overwrites them with zeros and does not shorten the
  // buffer.
  EXPECT_EQ(*again.seed, crypto::Bytes(32, 0));
}

// One owner misses the pattern by its space, the other by being one character over the limit of
// 64. Both get hashed names, so this also covers load and forget on that form.
TEST_F(DraxoIdentityStoreTest, OwnersOutsideTheNamePatternEachGetAKeyOfTheirOwn) {
  const std::string spaced = "owner with space";
  const std::string longOwner(65, 'x');
  const DraxoIdentity a = load(spaced);
  const DraxoIdentity b = load(longOwner);
  EXPECT_NE(a.keyId, b.keyId) << "two accounts never share a key";
  EXPECT_FALSE(storage->stored(kLegacy)) << "the legacy name is never written";
  EXPECT_TRUE(storage->stored(DraxoIdentityStore::nameFor(spaced)));
  EXPECT_EQ(load(spaced).keyId, a.keyId);

  await(DraxoIdentityStore::forget(spaced));
  EXPECT_FALSE(storage->stored(DraxoIdentityStore::nameFor(spaced)));
  EXPECT_TRUE(storage->stored(DraxoIdentityStore::nameFor(longOwner))) << "only the signed-out owner's key goes";
  EXPECT_NE(load(spaced).keyId, a.keyId) << "a forgotten owner gets a fresh key";
}

// One legacy entry and one load. `legacy` is the raw text put in storage, and `adopted` says
// whether the load must return that key or make a new one.
struct AdoptionCase {
  const char* what;
  std::string owner;
  DraxoIdentityLoadOptions options;
  std::string legacy;
  bool adopted;
};

// Adoption needs three things at once: the option on, no company scope, and a legacy entry with a
// usable key id and seed. Each refusing case breaks just one of them, and its load still succeeds
// with a key of its own.
TEST_F(DraxoIdentityStoreTest, TakesOverTheLegacyKeyOnlyForAnAccountsOwnKey) {
  const std::string legacyId(32, 'b');
  const AdoptionCase cases[] = {
      {"valid owner", "12345", {}, entryOf(legacyId, 7), true},
      {"owner outside the pattern", "a b", {}, entryOf(legacyId, 7), true},
      {"adoption off", "12345", {.adoptLegacy = false, .corporateScope = {}, .isCurrent = {}}, entryOf(legacyId, 7),
       false},
      {"company key", "12345", {.adoptLegacy = true, .corporateScope = kScope, .isCurrent = {}}, entryOf(legacyId, 7),
       false},
      {"legacy seed too short", "12345", {}, R"({"key_id":"x","seed":"c2hvcnQ="})", false},
      {"legacy without key id", "12345", {}, R"({"seed":")" + crypto::base64Encode(crypto::Bytes(32, 7)) + R"("})",
       false},
      {"legacy blank", "12345", {}, "  \n", false},
  };
  for (const AdoptionCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Most cases use owner "12345". With one storage for all of them, the key stored by an earlier
    // case would be found under the owner's name and the legacy entry would no longer decide the
    // result.
    storage = std::make_shared<plugins::FakeSecureStorage>(executor);
    DraxoIdentityStore::configure({.storage = storage});
    storage->seed(kLegacy, c.legacy);
    const DraxoIdentity got = load(c.owner, c.options);
    const std::string name = DraxoIdentityStore::nameFor(c.owner, c.options.corporateScope);
    if (c.adopted) {
      EXPECT_EQ(got.keyId, legacyId);
      EXPECT_EQ(*got.seed, crypto::Bytes(32, 7));
      // The comparison is with the whole legacy text, so adoption must carry the entry over
      // unchanged, key id included.
      EXPECT_EQ(storage->stored(name), c.legacy);
      EXPECT_FALSE(storage->stored(kLegacy)) << "the legacy entry goes once adopted";
    } else {
      EXPECT_NE(got.keyId, legacyId);
      EXPECT_EQ(storage->stored(kLegacy), c.legacy) << "the legacy entry stays";
      EXPECT_NE(storage->stored(name), c.legacy);
    }
  }
}

TEST_F(DraxoIdentityStoreTest, AFailedLegacyDeletionOnlyLeavesTheLegacyEntry) {
  storage->seed(kLegacy, entryOf(std::string(32, 'b'), 7));
  // The fault covers deletions of the legacy name only, so the write under the owner's name still
  // succeeds. The load then returns the legacy key, and both entries exist.
  storage->setFaults(kLegacy, {.refuseDeletes = true});
  EXPECT_EQ(load("12345").keyId, std::string(32, 'b'));
  EXPECT_TRUE(storage->stored(kLegacy));
  EXPECT_TRUE(storage->stored("korvel.draxo.device.ed25519.v2.12345"));
}

TEST_F(DraxoIdentityStoreTest, RefusesAnInvalidCompanyScopeWithoutTouchingStorage) {
  for (const std::string& bad : {std::string(63, 'a'), std::string(64, 'A')}) {
    EXPECT_EQ(failureOf(DraxoIdentityStore::load("12345", {.adoptLegacy = true, .corporateScope = bad, .isCurrent = {}})),
              "FormatException: Invalid corporate identity scope");
  }
  // calls() lists reads as well, so the scope must be checked before the first look into storage.
  EXPECT_TRUE(storage->calls().empty());
}

TEST_F(DraxoIdentityStoreTest, CompanyKeysAreSeparateAndSurviveForget) {
  const DraxoIdentity own = load("12345");
  const DraxoIdentity company = load("12345", {.adoptLegacy = true, .corporateScope = kScope, .isCurrent = {}});
  EXPECT_NE(own.keyId, company.keyId);
  // Seeded only after both loads: had it been there earlier, the first load would have adopted and
  // removed it, and the last check would have nothing to find.
  storage->seed(kLegacy, entryOf(std::string(32, 'b'), 7));
  await(DraxoIdentityStore::forget("12345"));
  EXPECT_FALSE(storage->stored("korvel.draxo.device.ed25519.v2.12345"));
  EXPECT_TRUE(storage->stored("korvel.draxo.corporate.ed25519.v1.12345." + kScope));
  EXPECT_TRUE(storage->stored(kLegacy));
}

// A damaged entry is reported, not replaced: the load must not write a new key over it. A text
// that is not JSON, an unusable seed and a missing key id have separate messages; in the last case
// the seed is valid, so only the key id can be at fault.
TEST_F(DraxoIdentityStoreTest, StoredEntriesThatDoNotDecodeFailTheLoadAndStayAsTheyAre) {
  const struct {
    std::string entry;
    std::string failure;
  } cases[] = {
      {R"({"key_id":"k","seed":"c2hvcnQ="})", "FormatException: DRAXO invalid local key"},
      {R"({"key_id":"k","seed":7})", "FormatException: DRAXO invalid local key"},
      {R"(["seed"])", "FormatException: DRAXO invalid local key"},
      {R"({"key_id":"k","seed":)", "FormatException: DRAXO local key is not a JSON document"},
      {R"({"seed":")" + crypto::base64Encode(crypto::Bytes(32, 1)) + R"("})", "FormatException: DRAXO invalid local key id"},
  };
  const std::string name = "korvel.draxo.device.ed25519.v2.12345";
  for (const auto& c : cases) {
    // All cases share one storage and one name, so each seeding replaces the entry of the case
    // before. It also shows that a failed load leaves the next one able to run.
    storage->seed(name, c.entry);
    EXPECT_EQ(failureOf(DraxoIdentityStore::load("12345")), c.failure) << c.entry;
    EXPECT_EQ(storage->stored(name), c.entry);
  }
}

// The entry survives in one case only: its key id can be read and differs from the refused one.
// With stored id b and refused id a, a newer key is already in place and must stay. An unreadable
// entry goes, and so does any entry when no refused key is named.
TEST_F(DraxoIdentityStoreTest, RotateDeletesOnlyTheRefusedKey) {
  const std::string name = "korvel.draxo.device.ed25519.v2.12345";
  const std::string a(32, 'a');
  const std::string b(32, 'b');
  const struct {
    const char* what;
    std::optional<std::string> stored;
    std::optional<std::string> refused;
    bool kept;
  } cases[] = {
      {"refused key stored", entryOf(a, 1), a, false},
      {"a newer key stored", entryOf(b, 1), a, true},
      {"no refused key named", entryOf(b, 1), std::nullopt, false},
      {"stored key id unreadable", std::string("not json"), a, false},
      {"nothing stored", std::nullopt, a, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    storage = std::make_shared<plugins::FakeSecureStorage>(executor);
    DraxoIdentityStore::configure({.storage = storage});
    if (c.stored) storage->seed(name, *c.stored);
    await(DraxoIdentityStore::rotate("12345", c.refused));
    EXPECT_EQ(storage->stored(name).has_value(), c.kept);
    // An absent entry looks the same whether or not a deletion was sent, so the call list is
    // checked too: with nothing stored, rotation must not change storage at all.
    if (!c.stored) {
      EXPECT_TRUE(writesAndDeletes().empty());
    }
  }
}

// Both loads start before either is awaited. If they ran side by side, each could find no entry
// and store a key of its own; the single write shows that the second waited and then read what the
// first had stored.
TEST_F(DraxoIdentityStoreTest, ConcurrentFirstLoadsMakeOneKey) {
  Future<DraxoIdentity> first = DraxoIdentityStore::load("12345");
  Future<DraxoIdentity> second = DraxoIdentityStore::load("12345");
  EXPECT_EQ(await(first).keyId, await(second).keyId);
  EXPECT_EQ(writesAndDeletes(), std::vector<std::string>{"write korvel.draxo.device.ed25519.v2.12345"});
}

// Forgetting at once would find nothing to delete, and the pending load would store its key
// afterwards. The key is gone at the end only if the deletion runs after that write.
TEST_F(DraxoIdentityStoreTest, ForgetQueuesBehindAPendingLoad) {
  Future<DraxoIdentity> loading = DraxoIdentityStore::load("12345");
  Future<void> forgetting = DraxoIdentityStore::forget("12345");
  await(loading);
  settle(forgetting);
  EXPECT_FALSE(forgetting.hasError());
  EXPECT_FALSE(storage->stored("korvel.draxo.device.ed25519.v2.12345")) << "the key the load made is forgotten";
}

TEST_F(DraxoIdentityStoreTest, AWriteFailingOnceSucceedsOnTheRetry150msLater) {
  storage->setFaults({.refuseWrites = true});
  const auto start = clock.now();
  Future<DraxoIdentity> loading = DraxoIdentityStore::load("12345");
  // Advances virtual time just until the first write is recorded, so the fault can be lifted
  // before the retry. The limit of one second keeps a missing write from running on; the size
  // check after it then fails.
  executor.advanceUntil([&] { return !writesAndDeletes().empty(); }, std::chrono::seconds(1));
  ASSERT_EQ(writesAndDeletes().size(), 1u);
  storage->clearFaults();
  const DraxoIdentity got = await(loading);
  EXPECT_GE(clock.now() - start, std::chrono::milliseconds(150));
  EXPECT_TRUE(crypto::isLowerHex(got.keyId, 32));
  // The refused write and its retry, with no third attempt.
  EXPECT_EQ(writesAndDeletes().size(), 2u);
}

// A read that fails must not be taken for an empty storage: that would make a new key while an old
// one may exist. The two calls are the first read and its one retry, and the load then passes the
// storage failure up without writing.
TEST_F(DraxoIdentityStoreTest, AReadFailingTwiceFailsTheLoad) {
  storage->setFaults({.failReads = true});
  const auto start = clock.now();
  const std::string failure = failureOf(DraxoIdentityStore::load("12345"));
  EXPECT_TRUE(failure.starts_with("SecureStorageException")) << failure;
  EXPECT_GE(clock.now() - start, std::chrono::milliseconds(150));
  EXPECT_EQ(storage->calls().size(), 2u);
  EXPECT_TRUE(writesAndDeletes().empty());
}

TEST_F(DraxoIdentityStoreTest, LostOwnershipEndsTheLoadWithNothingStored) {
  // The account changes while the first read is out.
  const auto beforeAnyRead = [this] { return storage->calls().empty(); };
  // The test is true while no call is recorded and false from the first read on. A check made only
  // at the start would pass, so the load has to ask again after the read and before it stores a
  // key.
  Future<DraxoIdentity> loading =
      DraxoIdentityStore::load("12345", {.adoptLegacy = true, .corporateScope = {}, .isCurrent = beforeAnyRead});
  EXPECT_EQ(failureOf(loading), "StateError: DRAXO identity ownership changed");
  EXPECT_TRUE(writesAndDeletes().empty());

  // Here ownership is lost from the outset, and rotation fails with the same error as the load.
  EXPECT_EQ(failureOf(DraxoIdentityStore::rotate("12345", std::nullopt,
                                                 {.corporateScope = {}, .isCurrent = [] { return false; }})),
            "StateError: DRAXO identity ownership changed");
  // A failed operation does not stop the chain.
  EXPECT_TRUE(crypto::isLowerHex(load("12345").keyId, 32));
}

}  // namespace
}  // namespace korvel::app
