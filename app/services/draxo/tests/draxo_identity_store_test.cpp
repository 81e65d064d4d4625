// The Draxo device identity in secure storage.

#include "app/services/draxo/draxo_identity_store.h"

#include <gtest/gtest.h>

#include <string>

#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"

namespace korvel::app {
namespace {

class DraxoIdentityStoreTest : public testing::AppLoopTest {
 protected:
  DraxoIdentityStoreTest() { DraxoIdentityStore::configure({.storage = storage}); }
  ~DraxoIdentityStoreTest() override { DraxoIdentityStore::configure({}); }

  DraxoIdentity load(const std::string& owner, std::function<bool()> isCurrent = nullptr) {
    return await(DraxoIdentityStore::load(owner, {.adoptLegacy = false, .corporateScope = {}, .isCurrent = isCurrent}));
  }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
};

TEST_F(DraxoIdentityStoreTest, AFreshIdentityIsStoredAndLoadedAgain) {
  const DraxoIdentity first = load("owner-1");
  ASSERT_TRUE(first.seed);
  ASSERT_EQ(first.seed->size(), 32u);
  const crypto::Ed25519PublicKey key = crypto::ed25519PublicKeyFromSeed(*first.seed);
  EXPECT_TRUE(first.publicKey.starts_with("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAI"));
  const std::optional<crypto::Bytes> blob = crypto::base64Decode(first.publicKey.substr(12));
  ASSERT_TRUE(blob);
  ASSERT_EQ(blob->size(), 51u);
  EXPECT_TRUE(std::equal(key.begin(), key.end(), blob->end() - 32)) << "the SSH blob ends with the key";
  EXPECT_TRUE(first.keyId.starts_with("dk-"));

  const DraxoIdentity again = load("owner-1");
  EXPECT_EQ(again.keyId, first.keyId);
  EXPECT_EQ(*again.seed, *first.seed);
  EXPECT_NE(load("owner-2").keyId, first.keyId) << "one identity per owner";

  // Wiping through one copy wipes the bytes every copy shares.
  const DraxoIdentity copy = again;
  copy.wipeSeed();
  EXPECT_EQ(*again.seed, crypto::Bytes(32, 0));
}

TEST_F(DraxoIdentityStoreTest, RefusesAnEmptyOwnerABadItemAndAStaleLoad) {
  EXPECT_TRUE(settle(DraxoIdentityStore::load("", {})).hasError());
  storage->seed(DraxoIdentityStore::itemFor("owner-3", std::nullopt), R"({"seed":"c2hvcnQ="})");
  EXPECT_TRUE(settle(DraxoIdentityStore::load("owner-3", {})).hasError()) << "a seed of the wrong length";
  EXPECT_TRUE(settle(DraxoIdentityStore::load(
                         "owner-4", {.adoptLegacy = false, .corporateScope = {}, .isCurrent = [] { return false; }}))
                  .hasError());
  EXPECT_FALSE(storage->stored(DraxoIdentityStore::itemFor("owner-4", std::nullopt))) << "nothing made when stale";
}

}  // namespace
}  // namespace korvel::app
