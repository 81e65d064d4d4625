#include <gtest/gtest.h>

#include "app/services/account/business_invitation_strip.h"
#include "app/services/account/device_secret.h"
#include "app/services/account/invite_offer_banner.h"
#include "app/services/api/my_api.h"
#include "lib/crypto/base64.h"

namespace korvel::app {
namespace {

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
