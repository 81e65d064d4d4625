#include "native/draxo/sshcarrier/carriers/carrier_kind.h"
#include "native/draxo/sshcarrier/carriers/carrier_sizing.h"

#include "testing/draxo_signing/sample_profile.h"

#include <gtest/gtest.h>

namespace korvel::core::carriers {
namespace {

TEST(CarrierChoiceTest, KindFollowsTheGrantAndTheMode) {
  struct Case {
    FeatureSet features;
    std::string mode;
    bool force;
    StartKind kind;
  };
  const std::vector<Case> cases{
      {{}, "auto", false, StartKind::draxo1},
      {{"d2_hybrid"}, "auto", false, StartKind::draxo1},
      {{"v2"}, "auto", false, StartKind::draxo2Raced},
      {{"v2"}, "d2", false, StartKind::draxo2Raced},
      {{"v2", "d2_hybrid"}, "auto", false, StartKind::hybrid},
      {{"v2", "d2_hybrid"}, "d2", false, StartKind::draxo2Raced},
      {{"v2", "d2_hybrid"}, "d1", false, StartKind::draxo1},
      {{"v2", "d2_hybrid"}, "auto", true, StartKind::draxo1},
  };
  for (const auto& c : cases) EXPECT_EQ(chooseCarrierKind(c.features, c.mode, c.force), c.kind) << c.mode;
}

TEST(CarrierChoiceTest, AFreeProfileWithItsPolicyDialsOneSlotOfOneChannel) {
  const auto now = time::WallTime(std::chrono::hours(24 * 365 * 56));
  const auto free = testing::draxo_signing::sampleFreeProfile(now);
  ASSERT_TRUE(free.FreePolicy.has_value());
  EXPECT_EQ(carrierSizing(free).slots, 1);
  EXPECT_EQ(carrierSizing(free).channels, 1);
  auto freeWithoutPolicy = free;
  freeWithoutPolicy.FreePolicy.reset();
  EXPECT_EQ(carrierSizing(freeWithoutPolicy).slots, 4);
  const auto paid = testing::draxo_signing::sampleProfile(now);
  EXPECT_EQ(carrierSizing(paid).slots, 4);
  EXPECT_EQ(carrierSizing(paid).channels, 2);
}

}  // namespace
}  // namespace korvel::core::carriers
