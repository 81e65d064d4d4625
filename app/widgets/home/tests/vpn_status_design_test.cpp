#include "app/widgets/home/vpn_status_design.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::app {
namespace {

struct NameCase {
  const char* name;
  VpnStatusDesign design;
};

class VpnStatusDesignNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(VpnStatusDesignNameTest, SelectsTheDesignOfTheServersName) {
  EXPECT_EQ(vpnStatusDesignNamed(GetParam().name), GetParam().design) << '"' << GetParam().name << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Names, VpnStatusDesignNameTest,
    ::testing::Values(NameCase{"", VpnStatusDesign::gearC}, NameCase{"   ", VpnStatusDesign::gearC},
                      NameCase{" Jelly ", VpnStatusDesign::jelly}, NameCase{"G", VpnStatusDesign::jelly},
                      NameCase{"GEAR-A", VpnStatusDesign::gearA}, NameCase{"gear_a", VpnStatusDesign::gearC},
                      NameCase{"gear a", VpnStatusDesign::gearC}, NameCase{"42", VpnStatusDesign::gearC},
                      NameCase{"classic", VpnStatusDesign::current}, NameCase{"before", VpnStatusDesign::current},
                      NameCase{"current", VpnStatusDesign::current}, NameCase{"a", VpnStatusDesign::ring},
                      NameCase{"b", VpnStatusDesign::capsule}, NameCase{"c", VpnStatusDesign::accent},
                      NameCase{"d", VpnStatusDesign::halo}, NameCase{"e", VpnStatusDesign::arc},
                      NameCase{"f", VpnStatusDesign::header}, NameCase{"h", VpnStatusDesign::liquid},
                      NameCase{"i", VpnStatusDesign::globe}, NameCase{"gear-b", VpnStatusDesign::gearB},
                      NameCase{"gear-c", VpnStatusDesign::gearC}, NameCase{"halo", VpnStatusDesign::halo}));

TEST(VpnStatusDesign, OnlyTheArtDesignsAndRingAndHaloTurnGreen) {
  for (VpnStatusDesign d : {VpnStatusDesign::ring, VpnStatusDesign::halo, VpnStatusDesign::jelly,
                            VpnStatusDesign::liquid, VpnStatusDesign::globe}) {
    EXPECT_TRUE(greenRingWhenOn(d));
  }
  for (VpnStatusDesign d : {VpnStatusDesign::current, VpnStatusDesign::accent, VpnStatusDesign::header,
                            VpnStatusDesign::capsule, VpnStatusDesign::gearA, VpnStatusDesign::gearB,
                            VpnStatusDesign::gearC, VpnStatusDesign::arc}) {
    EXPECT_FALSE(greenRingWhenOn(d));
  }
}

}  // namespace
}  // namespace korvel::app
