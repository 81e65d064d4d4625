#include <gtest/gtest.h>

#include "app/services/account/business_invitation_strip.h"
#include "app/services/account/device_secret.h"
#include "app/services/account/invite_offer_banner.h"
#include "app/services/account/rire_connect_policy.h"
#include "app/services/api/my_api.h"
#include "lib/crypto/base64.h"

namespace korvel::app {
namespace {

class RireConnectPolicyTest : public ::testing::Test {
 protected:
  RireConnectPolicyTest() {
    MyAPI::reset();
    policy.reset();
  }
  ~RireConnectPolicyTest() override {
    policy.reset();
    MyAPI::reset();
  }
  RireConnectPolicy& policy = RireConnectPolicy::instance();
};

TEST_F(RireConnectPolicyTest, OnlyTheCurrentRevisionSetsTheSwitches) {
  const int old = MyAPI::accountRevision().value();
  MyAPI::accountRevision().raise();
  policy.applyServerPolicy(true, false, false, old);
  EXPECT_TRUE(policy.isEnabled());
  EXPECT_TRUE(policy.multiRouteX2Enabled().value());
  EXPECT_EQ(policy.policyRevision().value(), 0);
  EXPECT_FALSE(policy.gatewayCheckoutAllowed());
}

struct ApplyCase {
  bool gateway, connect, x2;
  int revisionAfter;
  friend void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.connect; }
};

class RireConnectApplyTest : public RireConnectPolicyTest, public ::testing::WithParamInterface<std::vector<ApplyCase>> {};

TEST_P(RireConnectApplyTest, ThePolicyRevisionGrowsOnlyOnChange) {
  const int revision = MyAPI::accountRevision().value();
  int heard = 0;
  auto listening = policy.serverEnabled().addScopedListener([&] { ++heard; });
  int flips = 0;
  bool last = true;
  for (const ApplyCase& step : GetParam()) {
    policy.applyServerPolicy(step.gateway, step.connect, step.x2, revision);
    EXPECT_EQ(policy.policyRevision().value(), step.revisionAfter);
    EXPECT_EQ(policy.isEnabled(), step.connect);
    EXPECT_EQ(policy.multiRouteX2Enabled().value(), step.x2);
    EXPECT_EQ(policy.gatewayCheckoutAllowed(), step.gateway);
    if (step.connect != last) ++flips;
    last = step.connect;
  }
  EXPECT_EQ(heard, flips);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, RireConnectApplyTest,
    ::testing::Values(std::vector<ApplyCase>{{false, true, true, 1}, {false, true, true, 1}},
                      std::vector<ApplyCase>{{true, true, true, 1}, {true, false, true, 2}, {true, false, false, 3}},
                      std::vector<ApplyCase>{{true, true, true, 1}, {false, true, true, 2}, {false, true, true, 2}}));

TEST(BannerSwitchesTest, BothBannersAreOnUntilTheServerSaysOtherwise) {
  EXPECT_TRUE(InviteOfferBanner::serverEnabled().value());
  EXPECT_TRUE(BusinessInvitationStrip::serverEnabled().value());
}

TEST(DeviceSecretTest, SecretsAre32RandomBytesInUnpaddedBase64Url) {
  const std::string a = newDeviceSecret();
  const std::string b = newDeviceSecret();
  EXPECT_EQ(a.size(), 43u);
  EXPECT_EQ(a.find('='), std::string::npos);
  EXPECT_EQ(a.find_first_of("+/"), std::string::npos);
  EXPECT_NE(a, b);
  std::optional<crypto::Bytes> bytes = crypto::base64Decode(a, crypto::Base64Alphabet::Url, crypto::MissingPadding::Accept);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 32u);
}

}  // namespace
}  // namespace korvel::app
