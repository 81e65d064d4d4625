// The Draxo client as the app's entry wires it: the native start's parts, the enrollment's
// hooks into the profile cache and the start options, and the cache folder.

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/main/app_support_folder.h"
#include "app/main/draxo_wiring.h"
#include "app/services/draxo/backend/draxo_request_channel.h"
#include "app/services/draxo/backend/split_exit_notice.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/endpoints/draxo_endpoints.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/base64.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

// Everything the tests look at sits in static configuration that wireDraxo fills, not in an object
// the fixture holds. That is why setup and teardown matter here more than the single member.
class DraxoWiringTest : public testing::AppLoopTest {
 protected:
  // Only the clock and the storage are supplied. The messenger and the files are null, so a test
  // added here can't count on either of them.
  DraxoWiringTest() {
    wireDraxo({.messenger = nullptr, .clock = &clock, .files = nullptr, .secureStorage = storage});
  }
  // These statics outlive the fixture, so they are emptied by hand. Otherwise a hook or a cached
  // notice from one test would still be there for whatever runs next in the same process.
  ~DraxoWiringTest() override {
    DraxoEnrollment::reset();
    DraxoProfileCache::configure({});
    DraxoVPNProtocol::configure({});
    // The accessor returns a reference to the stored hook, so assigning null to the call empties
    // the hook itself.
    DraxoEndpoints::reportSplitUnavailable() = nullptr;
    SplitExitNotice::reset();
  }
  // Default member initialisers run before the constructor body, so wireDraxo already receives a
  // built storage.
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
};

TEST_F(DraxoWiringTest, EveryNativeStartPartAndEnrollmentHookIsFilled) {
  // Each part is a callable tested through its bool conversion. This proves that it is set, not
  // what it does; the tests below call several of them.
  const DraxoVPNProtocol::NativeStartParts& native = DraxoVPNProtocol::configuration().native;
  EXPECT_TRUE(native.prepareStartOptions);
  EXPECT_TRUE(native.stripLeaseTicket);
  EXPECT_TRUE(native.nativeStartFailure);
  EXPECT_TRUE(native.nativeRefusal);
  const DraxoEnrollmentContext& ctx = DraxoEnrollment::context();
  EXPECT_TRUE(ctx.revisionFor);
  EXPECT_TRUE(ctx.storeProfile);
  EXPECT_TRUE(ctx.cacheWanted);
  EXPECT_TRUE(ctx.prepareStartOptions);
  EXPECT_TRUE(ctx.grantPrefetch);
  EXPECT_TRUE(DraxoRequestChannel::hooks().recordEntryCandidates);
}

// A revision reply's unavailable split exits reach the exit notice, cleaned; an empty list
// clears the service.
TEST_F(DraxoWiringTest, TheRevisionsUnavailableSplitExitsReachTheExitNotice) {
  // ASSERT stops the test when the hook is empty, because the next line calls it.
  ASSERT_TRUE(DraxoEndpoints::reportSplitUnavailable());
  // The four entries shrink to two: " 12 " is trimmed to "12", the number 9 becomes the text "9",
  // "x" is dropped and the second "12" is a duplicate.
  DraxoEndpoints::reportSplitUnavailable()("41", json::Json::array({" 12 ", 9, "x", "12"}));
  EXPECT_EQ(SplitExitNotice::unavailable().at("41"), (std::vector<std::string>{"12", "9"}));
  // The service's key has to vanish altogether. An entry left with an empty list would still
  // satisfy contains and fail the check.
  DraxoEndpoints::reportSplitUnavailable()("41", json::Json::array());
  EXPECT_FALSE(SplitExitNotice::unavailable().contains("41"));
}

// Without a kept profile of the service the prefetch has nothing to prepare; an enrolment
// reply's entry candidates reach the driver's store.
TEST_F(DraxoWiringTest, ThePrefetchAndTheEntryCandidatesGoToTheDriver) {
  EXPECT_FALSE(settle(DraxoEnrollment::context().grantPrefetch("svc-1", "key-1")).value());
  // The signature is merely 64 bytes of value 7 in base64, so the test covers the hand-over of an
  // envelope and not signature checking.
  const json::Json envelope{{"schema_version", 1},
                            {"key_id", "k"},
                            {"payload", "e30="},
                            {"signature", crypto::base64Encode(crypto::Bytes(64, 7))}};
  // The array carries the envelope as dumped JSON text, not as a nested object. Reading it back
  // through DraxoVPNProtocol under the same service id shows that the hook writes where the driver
  // reads.
  DraxoRequestChannel::hooks().recordEntryCandidates("svc-1", json::Json::array({envelope.dump()}));
  EXPECT_EQ(DraxoVPNProtocol::entryCandidatesFor(std::string("svc-1")).size(), 1u);
}

TEST_F(DraxoWiringTest, TheRunnerGetsTheEnvelopeWithoutItsLeaseTicket) {
  const auto& strip = DraxoVPNProtocol::configuration().native.stripLeaseTicket;
  // The result is searched as text, so the order of its fields doesn't matter. The payload check
  // keeps an empty result from passing, since that would also lack both lease fields.
  const std::string stripped =
      strip(R"({"schema_version":1,"key_id":"k","payload":"e30=","signature":"c2ln","lease_ticket":"t","lease_valid_until":"x"})");
  EXPECT_EQ(stripped.find("lease_ticket"), std::string::npos);
  EXPECT_EQ(stripped.find("lease_valid_until"), std::string::npos);
  EXPECT_NE(stripped.find("\"payload\""), std::string::npos);
}

// The revision is a pair, and invalidating the service raises the second number by exactly one
// while the first stays. Only the difference is compared, so the starting count is irrelevant.
// settle completes the invalidation before the second reading.
TEST_F(DraxoWiringTest, TheCacheRevisionIsWhatTheEnrollmentKeyHolds) {
  const auto before = DraxoEnrollment::context().revisionFor("svc-1", "owner");
  settle(DraxoProfileCache::invalidate("svc-1"));
  const auto after = DraxoEnrollment::context().revisionFor("svc-1", "owner");
  EXPECT_EQ(after.first, before.first);
  EXPECT_EQ(after.second, before.second + 1);
  // Both classes build a key for the service, and the texts must agree, or one side would look
  // under a key the other never uses.
  EXPECT_EQ(*DraxoVPNProtocol::_enrollmentKey("svc-1"), DraxoEnrollment::_enrollmentKey("svc-1").text());
}

TEST(AppCacheFolder, FollowsTheUsersCacheSettingElseTheHomeFolder) {
  const char* savedCache = std::getenv("XDG_CACHE_HOME");
  // The value is copied at once because setenv and unsetenv may invalidate the pointer that getenv
  // returned.
  const std::string keep = savedCache ? savedCache : "";
  ::setenv("XDG_CACHE_HOME", "/tmp/korvel-cache-test", 1);
  EXPECT_EQ(appCacheFolder(), "/tmp/korvel-cache-test/KorvelVPN");
  ::unsetenv("XDG_CACHE_HOME");
  // With HOME unset or empty there is no expected path to build, so this half is skipped.
  if (const char* home = std::getenv("HOME"); home && *home) {
    EXPECT_EQ(appCacheFolder(), std::string(home) + "/.cache/KorvelVPN");
  }
  // A variable that was absent at the start is already unset here. One that was set but empty is
  // restored as empty, since the pointer is tested and not the text.
  if (savedCache) ::setenv("XDG_CACHE_HOME", keep.c_str(), 1);
}

}  // namespace
}  // namespace korvel::app
