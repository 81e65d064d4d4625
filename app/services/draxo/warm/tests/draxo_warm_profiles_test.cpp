// The warm profile choice of a Draxo connect through the driver's members, over the profile
// cache kept in memory (no seal key) and envelopes signed with the built-in test root: when
// a warm copy may be used at all, what happens to a copy that fails its checks, the
// attempt's ownership checks, the canary probe and the early start options.

#include "app/services/draxo/warm/draxo_warm_profiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/cache/tests/draxo_test_envelope.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/draxo/options/draxo_start_options.h"
#include "app/services/feature_flags/offline_first.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/time/iso8601.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"
#include "testing/draxo_signing/test_trust_root.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace signing = korvel::testing::draxo_signing;

// The seed of the key whose public half is the default built-in trust root.
constexpr std::string_view kBuiltInRootSeed = "korvel-draxo-profile-test-seed01";
constexpr const char* kKey = "device-key-1";  // the sample profile's device key

class SignedIn final : public AccountSessionState {
 public:
  int accountRevision() const override { return 4; }
  int authenticationGeneration() const override { return 1; }
  std::optional<std::string> accessToken() const override { return "token-user-1"; }
  std::string accessTokenOwner(const std::optional<std::string>&) const override { return "user-1"; }
};

TEST(DraxoWarmUseTest, AllowedWithOfflineFirstOrForAnUnclaimedPersonalService) {
  struct Case {
    bool offlineFirst, personal, companyScoped, allowed;
  };
  for (const Case& c : {Case{true, false, false, true}, Case{true, true, true, true}, Case{false, true, false, true},
                        Case{false, true, true, false}, Case{false, false, false, false}}) {
    EXPECT_EQ(DraxoWarmProfiles::warmUseAllowed(c.offlineFirst, c.personal, c.companyScoped), c.allowed)
        << c.offlineFirst << c.personal << c.companyScoped;
  }
}

class DraxoWarmProfilesTest : public testing::AppLoopTest {
 protected:
  void SetUp() override {
    DraxoVPNProtocol::configure({nullptr, &clock});
    DraxoProfileCache::configure({.files = nullptr, .cacheFolder = {}, .supportFolder = {}, .memoryOnly = true,
                                  .clock = &clock});
    DraxoEnrollment::reset();
    OfflineFirstPolicy::restoreDefaults();
    OfflineFirstPolicy::applyServerValue(json::Json(false));
    prefs = await(Preferences::getInstance());
    await(prefs->clear());
  }
  void TearDown() override {
    if (prefs) await(prefs->clear());
    OfflineFirstPolicy::restoreDefaults();
    DraxoProfileCache::configure({});
    DraxoVPNProtocol::configure({});
  }

  // A signed envelope of the sample profile for `keyId`, valid for two days.
  std::string signedEnvelope(const std::string& keyId = kKey) {
    json::Json payload = json::parseStrict(signing::sampleProfile(clock.wallNow()).marshalJSON()).value();
    payload["issued_at"] = time::formatIso8601(clock.wallNow());
    payload["expires_at"] = time::formatIso8601(clock.wallNow() + 48h);
    payload["credential"]["key_id"] = keyId;
    const std::string text = json::writeCompact(payload, json::Utf8Policy::RefuseInvalid).value();
    return signing::signPayload(root, crypto::asBytes(text)).marshalJSON();
  }
  DraxoCachedProfile recordOf(const std::string& serviceId, const std::string& envelope,
                              const std::string& keyId = kKey) {
    return *DraxoCachedProfile::fromEnvelope(envelope, "user-1", serviceId, keyId, DraxoProfileCache::wallNow());
  }
  // An envelope shaped like a profile whose signature is nobody's.
  DraxoCachedProfile unsignedProfile(const std::string& serviceId, const std::string& keyId = kKey) {
    const time::WallTime now = DraxoProfileCache::wallNow();
    return recordOf(serviceId, testing::draxoTestEnvelope(testing::draxoTestPayload(now + 48h, keyId)), keyId);
  }
  void keep(const DraxoCachedProfile& profile) {
    settle(DraxoProfileCache::store(profile, nullptr));
    settle(DraxoProfileCache::storeOffline(profile, nullptr));
  }
  void keep(const std::string& serviceId) { keep(unsignedProfile(serviceId)); }
  toolkit::async::Future<std::optional<DraxoVPNProtocol::CanaryEnvelope>> choose(
      const std::string& serviceId, std::function<bool()> isCurrent = [] { return true; }) {
    return DraxoVPNProtocol::_canaryEnvelope(serviceId, kKey, captureAccountRequestScope(account), false,
                                             std::move(isCurrent));
  }
  // Workers are not configured: verification runs on the loop.
  std::string failureOf(toolkit::async::Future<std::optional<DraxoVPNProtocol::CanaryEnvelope>> f) {
    settle(f);
    if (!f.hasError()) return "";
    try {
      std::rethrow_exception(f.error());
    } catch (const toolkit::async::AppException& e) {
      return e.message();
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "?";
    }
  }

  toolkit::async::Executor::Scope scope{executor};
  SignedIn account;
  std::shared_ptr<Preferences> prefs;
  signing::TestTrustRoot root = signing::TestTrustRoot::fromSeed("draxo-test-1", crypto::asBytes(kBuiltInRootSeed)).value();
};

TEST_F(DraxoWarmProfilesTest, AFittingWarmCopyStartsTheConnectWhereWarmUseIsAllowed) {
  struct Case {
    const char* what;
    std::string serviceId;
    bool offlineFirst;
    bool companyScoped;
    bool hit;
  };
  const std::vector<Case> cases = {
      {"personal service", "12345", false, false, true},
      {"offline-first, any service", "corp-svc", true, false, true},
      {"offline-first, a company-scoped personal id", "12346", true, true, true},
      {"personal id a company scope claims", "12347", false, true, false},
      {"neither personal nor offline-first", "corp-svc2", false, false, false},
  };
  for (const Case& c : cases) {
    OfflineFirstPolicy::applyServerValue(json::Json(c.offlineFirst));
    if (c.companyScoped) {
      await(prefs->setString(std::string(DraxoEnrollment::kCorporateScopePrefix) + "user-1." + c.serviceId,
                             std::string(64, 'a')));
    }
    const std::string envelope = signedEnvelope();
    keep(recordOf(c.serviceId, envelope));
    // The canary said no a moment ago: without warm use nothing else is tried here.
    settle(DraxoProfileCache::setCanary(c.serviceId, false, /*keepWarmCache=*/true));
    auto f = choose(c.serviceId);
    ASSERT_EQ(failureOf(f), "") << c.what;
    if (c.hit) {
      ASSERT_TRUE(f.value()) << c.what;
      EXPECT_EQ(f.value()->envelope, envelope) << c.what;
      EXPECT_TRUE(f.value()->hit) << c.what;
    } else {
      EXPECT_FALSE(f.value()) << c.what;
      EXPECT_TRUE(await(DraxoProfileCache::load(c.serviceId))) << c.what << ": the warm copy is not touched";
    }
  }
}

TEST_F(DraxoWarmProfilesTest, ACopyOfAnotherDeviceKeyIsDroppedAndACanaryServiceEnrolls) {
  // The warm copy belongs to another key: it goes (its offline copy stays) and, the service
  // being a canary, the connect enrolls; no backend is set up here, so the enrollment's own
  // failure comes back rather than the copy.
  keep(recordOf("12345", signedEnvelope("device-key-2"), "device-key-2"));
  settle(DraxoProfileCache::setCanary("12345", true));
  const std::string failure = failureOf(choose("12345"));
  EXPECT_NE(failure, "");
  EXPECT_NE(failure, kConnectOwnershipChanged);
  EXPECT_FALSE(await(DraxoProfileCache::load("12345")));
  EXPECT_TRUE(await(DraxoProfileCache::loadOffline("12345")));
}

TEST_F(DraxoWarmProfilesTest, ACompanyServiceWithoutCanaryOrProbeGetsNoneAndKeepsItsCopy) {
  // Not personal, offline-first off, the canary said no a moment ago: nothing to do here,
  // the connect enrolls through its ordinary path.
  keep("corp-svc");
  settle(DraxoProfileCache::setCanary("corp-svc", false, /*keepWarmCache=*/true));
  auto f = choose("corp-svc");
  EXPECT_EQ(failureOf(f), "");
  EXPECT_FALSE(f.value());
  EXPECT_TRUE(await(DraxoProfileCache::load("corp-svc"))) << "the warm copy is not touched";
}

TEST_F(DraxoWarmProfilesTest, AWarmCopyThatFailsItsChecksIsDroppedButTheOfflineCopyStays) {
  // A personal service may use its warm copy, but this one does not verify (its signature
  // is not the service's): it leaves the warm cache and, with the canary quiet, the connect
  // enrolls through its ordinary path.
  keep("12345");
  settle(DraxoProfileCache::setCanary("12345", false, /*keepWarmCache=*/true));
  auto f = choose("12345");
  EXPECT_EQ(failureOf(f), "");
  EXPECT_FALSE(f.value());
  EXPECT_FALSE(await(DraxoProfileCache::load("12345")));
  EXPECT_TRUE(await(DraxoProfileCache::loadOffline("12345")));
}

TEST_F(DraxoWarmProfilesTest, AnAttemptNoLongerCurrentEndsTheChoice) {
  keep("12345");
  EXPECT_EQ(failureOf(choose("12345", [] { return false; })), kConnectOwnershipChanged);
  EXPECT_TRUE(await(DraxoProfileCache::load("12345"))) << "nothing is dropped for a superseded attempt";
}

TEST_F(DraxoWarmProfilesTest, TheEarlyStartOptionsNeedACopyOfThisKey) {
  EXPECT_FALSE(await(DraxoVPNProtocol::_prefetchCanaryDuringConnect("12345", "key-1", nullptr))) << "no copy";
  settle(DraxoProfileCache::storeOffline(unsignedProfile("12345", "key-2"), nullptr));
  EXPECT_FALSE(await(DraxoVPNProtocol::_prefetchCanaryDuringConnect("12345", "key-1", nullptr))) << "another key";
  EXPECT_FALSE(await(DraxoVPNProtocol::_prefetchCanaryDuringConnect("", "key-2", nullptr))) << "no service";
  EXPECT_FALSE(await(DraxoVPNProtocol::_prefetchCanaryDuringConnect("12345", "key-2", [] { return false; })))
      << "not current";

  // The copy of this key: the start options are prepared for its device.
  std::vector<std::string> asked;
  DraxoStartOptions::configure({.storage = nullptr, .fetchGrant = [&asked](const std::string& s, const std::string& d) {
                                  asked.push_back(s + "/" + d);
                                  return toolkit::async::makeReadyFuture(std::optional<std::string>());
                                }});
  EXPECT_TRUE(await(DraxoVPNProtocol::_prefetchCanaryDuringConnect("12345", "key-2", nullptr)));
  EXPECT_EQ(asked, (std::vector<std::string>{"12345/dev-1"}));
  DraxoStartOptions::reset();
}

TEST_F(DraxoWarmProfilesTest, TheProbeAsksNothingWhileTheCanaryIsQuiet) {
  // A quiet canary: no revision question, nothing stored as the warm copy.
  settle(DraxoProfileCache::setCanary("12345", false));
  const std::string envelope = unsignedProfile("12345").envelope;
  auto probing = DraxoVPNProtocol::_probeCanary("12345", envelope, kKey);
  settle(probing);
  EXPECT_FALSE(probing.hasError());
  EXPECT_FALSE(await(DraxoProfileCache::load("12345")));
}

}  // namespace
}  // namespace korvel::app
