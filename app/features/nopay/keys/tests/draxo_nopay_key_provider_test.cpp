// The test drive's key over the real Draxo identity store and secure storage in memory.

#include "app/features/nopay/keys/draxo_nopay_key_provider.h"

#include <gtest/gtest.h>

#include <string>

#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/base64.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"

namespace korvel::app {
namespace {

constexpr const char* kLegacy = "korvel.draxo.device.ed25519.v1";

class DraxoNopayKeyProviderTest : public testing::AppLoopTest {
 protected:
  DraxoNopayKeyProviderTest() { DraxoIdentityStore::configure({.storage = storage}); }
  ~DraxoNopayKeyProviderTest() override { DraxoIdentityStore::configure({}); }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  DraxoNopayKeyProvider keys;
};

TEST_F(DraxoNopayKeyProviderTest, TheKeyIsTheNopayOwnersOwnAndStaysUntilRotated) {
  // A legacy device key must not become the test drive's key.
  const std::string legacyId(32, 'a');
  storage->seed(kLegacy, R"({"key_id":")" + legacyId + R"(","seed":")" + crypto::base64Encode(crypto::Bytes(32, 7)) + R"("})");

  const NopayTestKey first = await(keys.current());
  EXPECT_NE(first.keyId, legacyId);
  EXPECT_EQ(first.publicKey.rfind("ssh-ed25519 ", 0), 0u) << first.publicKey;
  EXPECT_TRUE(storage->stored(kLegacy).has_value()) << "the legacy entry is left alone";
  const std::string name = DraxoIdentityStore::nameFor(DraxoNopayKeyProvider::kOwner);
  ASSERT_TRUE(storage->stored(name).has_value());
  EXPECT_NE(storage->stored(name)->find(first.keyId), std::string::npos);

  EXPECT_EQ(await(keys.current()), first);

  const NopayTestKey rotated = await(keys.rotate());
  EXPECT_NE(rotated.keyId, first.keyId);
  EXPECT_NE(rotated.publicKey, first.publicKey);
  EXPECT_EQ(await(keys.current()), rotated);
}

TEST_F(DraxoNopayKeyProviderTest, AStoreFailureReachesTheCaller) {
  storage->seed(DraxoIdentityStore::nameFor(DraxoNopayKeyProvider::kOwner), "not json");
  toolkit::async::Future<NopayTestKey> key = settle(keys.current());
  EXPECT_TRUE(key.hasError());
}

}  // namespace
}  // namespace korvel::app
