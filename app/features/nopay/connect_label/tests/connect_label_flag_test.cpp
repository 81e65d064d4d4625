#include "app/features/nopay/connect_label/connect_label_flag.h"

#include <gtest/gtest.h>

#include "app/models/connect_label.h"

namespace korvel::app {
namespace {

struct VariantCase {
  const char* setting;
  ConnectLabelVariant variant;
};

class ConnectLabelFlagTest : public ::testing::TestWithParam<VariantCase> {};

TEST_P(ConnectLabelFlagTest, TheBuildSettingNamesTheVariant) {
  EXPECT_EQ(ConnectLabelFlag::parse(GetParam().setting), GetParam().variant) << '"' << GetParam().setting << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ConnectLabelFlagTest,
    ::testing::Values(VariantCase{"", ConnectLabelVariant::b}, VariantCase{" B ", ConnectLabelVariant::b},
                      VariantCase{"on", ConnectLabelVariant::b}, VariantCase{"TRUE", ConnectLabelVariant::b},
                      VariantCase{"1", ConnectLabelVariant::b}, VariantCase{"a", ConnectLabelVariant::a},
                      VariantCase{" A\t", ConnectLabelVariant::a}, VariantCase{"yes", ConnectLabelVariant::off},
                      VariantCase{"C", ConnectLabelVariant::c}, VariantCase{"off", ConnectLabelVariant::off},
                      VariantCase{"0", ConnectLabelVariant::off}, VariantCase{"d", ConnectLabelVariant::off}));

TEST(ConnectLabelFlag, TheDeliveredBuildShowsVariantBAndTheNamesHaveTheirTextForm) {
  EXPECT_EQ(ConnectLabelFlag::variant().value(), ConnectLabelVariant::b);
  EXPECT_EQ(connectLabelVariantName(ConnectLabelVariant::c), "ConnectLabelVariant.c");
  EXPECT_EQ(connectLabelPhaseName(ConnectLabelPhase::disconnecting), "ConnectLabelPhase.disconnecting");
}

}  // namespace
}  // namespace korvel::app
