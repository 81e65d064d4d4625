// The offline copy of a Draxo start through the driver's own envelope checks, with
// envelopes signed by the key of the built-in test trust root.

#include "app/services/draxo/cache/draxo_offline_start.h"

#include <gtest/gtest.h>

#include <string>

#include "app/services/caches/tests/cache_test_world.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/feature_flags/offline_first.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/bytes.h"
#include "lib/crypto/ed25519.h"
#include "lib/crypto/signature_contexts.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

using json::Json;
using std::chrono::seconds;

// The seed of the key whose public half is the default built-in trust root.
constexpr std::string_view kBuiltInRootSeed = "korvel-draxo-profile-test-seed01";

class DraxoOfflineStartTest : public testing::CacheTestWorld {
 protected:
  DraxoOfflineStartTest() {
    DraxoVPNProtocol::configure({nullptr, &clock});
    DraxoProfileCache::configure({.files = files,
                                  .cacheFolder = [] { return std::string("/cache"); },
                                  .supportFolder = [] { return testing::kSupport; },
                                  .memoryOnly = false,
                                  .clock = &clock});
  }
  ~DraxoOfflineStartTest() override {
    DraxoProfileCache::configure({});
    DraxoVPNProtocol::configure({});
    OfflineFirstPolicy::restoreDefaults();
  }

  std::string signedEnvelope(int lifetime, const std::string& keyId = "key-1") const {
    const Json payload = {
        {"protocol", "korvel-draxo"},
        {"subsystem", "korvel-draxo"},
        {"profile_schema_version", 1},
        {"wire_major", 1},
        {"issued_at", time::formatIso8601(clock.wallNow())},
        {"expires_at", time::formatIso8601(clock.wallNow() + seconds(lifetime))},
        {"device_id", "dev-1"},
        {"credential", {{"key_id", keyId}}},
        {"endpoint", {{"host", "node.test"}, {"port", 22}, {"host_key", "ssh-ed25519 AAAA"}}},
    };
    const std::string text = payload.dump();
    const crypto::Ed25519KeyPair root = crypto::Ed25519KeyPair::fromSeed(crypto::asBytes(kBuiltInRootSeed));
    const crypto::Ed25519Signature signature =
        root.sign(crypto::concat({crypto::asBytes(crypto::kDraxoProfileContext), crypto::asBytes(text)}));
    return Json{{"schema_version", 1},
                {"key_id", "draxo-test-1"},
                {"payload", crypto::base64Encode(crypto::asBytes(text))},
                {"signature", crypto::base64Encode(signature)}}
        .dump();
  }

  static DraxoOfflineStart::Checks driverChecks() {
    return {.verify = [](std::string e) { return DraxoVPNProtocol::verifyEnvelope(std::move(e)); },
            .matchesService = [](const Json& p,
                                 const std::string& id) { return DraxoVPNProtocol::profileMatchesService(p, id); },
            .routingSatisfied =
                [](std::string id, std::string e, Json p) {
                  return DraxoVPNProtocol::routingSatisfiesSave(std::move(id), std::move(e), std::move(p));
                }};
  }

  void remember(const std::string& envelope, const std::string& keyId = "key-1") {
    await(DraxoOfflineStart::remember("svc-1", envelope, nullptr, keyId, "owner-1"));
  }
  std::optional<std::string> offline(const std::string& keyId = "key-1", bool corporate = false,
                                     IsCurrent isCurrent = nullptr) {
    return await(DraxoOfflineStart::envelopeFor(
        {.serviceId = "svc-1", .keyId = keyId, .owner = "owner-1", .corporate = corporate, .isCurrent = isCurrent},
        driverChecks()));
  }
};

TEST_F(DraxoOfflineStartTest, TheLastStartsProfileComesBackWhileItIsGood) {
  const std::string envelope = signedEnvelope(3600);
  remember(envelope);
  EXPECT_EQ(offline(), envelope);
  EXPECT_EQ(await(DraxoProfileCache::load("svc-1")), std::nullopt) << "the warm copy is another file";
}

TEST_F(DraxoOfflineStartTest, NothingForAnotherKeyAShortLifeOrAStaleAttempt) {
  remember(signedEnvelope(3600));
  EXPECT_EQ(offline("key-2"), std::nullopt);
  EXPECT_EQ(offline("key-1", false, [] { return false; }), std::nullopt);

  remember(signedEnvelope(900));
  EXPECT_EQ(offline(), std::nullopt) << "900 s left is too little";
}

TEST_F(DraxoOfflineStartTest, CompanyServicesStartOfflineOnlyUnderTheOfflineFirstPolicy) {
  const std::string envelope = signedEnvelope(3600);
  remember(envelope);
  EXPECT_EQ(offline("key-1", /*corporate=*/true), envelope);
  OfflineFirstPolicy::applyServerValue(Json(false));
  EXPECT_EQ(offline("key-1", /*corporate=*/true), std::nullopt);
  EXPECT_EQ(offline("key-1", /*corporate=*/false), envelope);
}

TEST_F(DraxoOfflineStartTest, ACopyThatDoesNotVerifyIsLoggedAndDropped) {
  std::string envelope = signedEnvelope(3600);
  Json tampered = Json::parse(envelope);
  tampered["signature"] = crypto::base64Encode(crypto::Bytes(64, 1));
  remember(tampered.dump());
  await(DraxoProfileCache::store(
      *DraxoCachedProfile::fromEnvelope(tampered.dump(), "owner-1", "svc-1", std::nullopt, clock.wallNow()), nullptr));

  EXPECT_EQ(offline(), std::nullopt);
  EXPECT_TRUE(logs.containsFragment("DRAXO offline profile skipped: DraxoEnvelopeException"));
  EXPECT_EQ(await(DraxoProfileCache::loadOffline("svc-1")), std::nullopt);
  EXPECT_EQ(await(DraxoProfileCache::load("svc-1")), std::nullopt) << "both copies go";
}

TEST_F(DraxoOfflineStartTest, ARememberOvertakenByAnInvalidationStoresNothing) {
  files->hold(FileOp::write);
  const toolkit::async::Future<void> remembered =
      DraxoOfflineStart::remember("svc-1", signedEnvelope(3600), nullptr, "key-1", "owner-1");
  executor.advance(seconds(1));
  const toolkit::async::Future<void> dropped = DraxoProfileCache::invalidate("svc-1", nullptr, /*keepOffline=*/true);
  files->release();
  settle(remembered);
  settle(dropped);
  EXPECT_EQ(await(DraxoProfileCache::loadOffline("svc-1")), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
