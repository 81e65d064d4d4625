#include "native/draxo/notice/history/profile_scope.h"

#include "lib/crypto/hex.h"
#include "lib/time/rfc3339.h"
#include "testing/draxo_signing/sample_profile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace korvel::core::notice {
namespace {

using testing::draxo_signing::sampleKeyLine;
using testing::draxo_signing::samplePlan;
using testing::draxo_signing::sampleProfile;

draxo::Profile base() {
  draxo::Profile p = sampleProfile(*time::parseRfc3339("2026-01-01T00:00:00Z"));
  p.Routing = samplePlan();
  p.Routing->EntryServiceID = "311";
  return p;
}

struct ScopeCase {
  const char* name;
  std::function<void(draxo::Profile&)> change;
  bool changesScope;
};

class ProfileScope : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(ProfileScope, ChangesWithTheDeviceTheCredentialAndTheEntryOnly) {
  const std::string before = blockedHistoryProfileScope(base());
  ASSERT_TRUE(crypto::isLowerHex(before, 64)) << before;
  draxo::Profile changed = base();
  GetParam().change(changed);
  const std::string after = blockedHistoryProfileScope(changed);
  ASSERT_TRUE(crypto::isLowerHex(after, 64)) << after;
  EXPECT_EQ(after != before, GetParam().changesScope);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileScope,
    ::testing::Values(
        ScopeCase{"DeviceId", [](draxo::Profile& p) { p.DeviceID = "fedcba9876543210fedcba9876543210"; }, true},
        ScopeCase{"KeyId", [](draxo::Profile& p) { p.Credential.KeyID = "device-key-2"; }, true},
        ScopeCase{"Key", [](draxo::Profile& p) { p.Credential.PublicKey = sampleKeyLine(9); }, true},
        ScopeCase{"EntryService", [](draxo::Profile& p) { p.Routing->EntryServiceID = "312"; }, true},
        ScopeCase{"NoPlan", [](draxo::Profile& p) { p.Routing.reset(); }, true},
        ScopeCase{"KeyComment", [](draxo::Profile& p) { p.Credential.PublicKey += " laptop"; }, false},
        ScopeCase{"PlanRules", [](draxo::Profile& p) { p.Routing->Rules.clear(); }, false},
        ScopeCase{"Expiry", [](draxo::Profile& p) { p.ExpiresAt += std::chrono::hours(5); }, false},
        ScopeCase{"Node", [](draxo::Profile& p) { p.Endpoint.Port = 2222; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileScope, AnUnreadableKeyHasNoScope) {
  draxo::Profile p = base();
  p.Credential.PublicKey = "ssh-ed25519 not-base64!";
  EXPECT_EQ(blockedHistoryProfileScope(p), "");
  p.Credential.PublicKey.clear();
  EXPECT_EQ(blockedHistoryProfileScope(p), "");
}

}  // namespace
}  // namespace korvel::core::notice
