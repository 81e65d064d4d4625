// Where the services sheet goes on a tap, a remote activation and after an island drag.

#include <gtest/gtest.h>

#include <optional>

#include "app/widgets/home/sheet_frame/vpn_sheet_stops.h"

namespace korvel::app {
namespace {

struct ToggleCase {
  const char* name;
  double size;
  std::optional<double> mid;
  bool step;
  double target;
  bool collapses;
};

class VpnSheetToggleTest : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(VpnSheetToggleTest, GoesWhereTheStopsSay) {
  const ToggleCase& c = GetParam();
  const VpnSheetToggle move = vpnSheetToggleTarget(c.size, 0.3, c.mid, 0.9, c.step);
  EXPECT_DOUBLE_EQ(move.target, c.target);
  EXPECT_EQ(move.collapses, c.collapses);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, VpnSheetToggleTest,
    ::testing::Values(
        // A tap opens a collapsed sheet to the middle, or to the top without a middle stop.
        ToggleCase{"tap_collapsed_mid", 0.3, 0.6, false, 0.6, false},
        ToggleCase{"tap_collapsed_no_mid", 0.3, std::nullopt, false, 0.9, false},
        // A middle stop within 0.005 of the top is none.
        ToggleCase{"tap_mid_near_top", 0.3, 0.897, false, 0.9, false},
        // Within 0.02 above the collapsed stop counts as collapsed.
        ToggleCase{"tap_nearly_collapsed", 0.319, 0.6, false, 0.6, false},
        ToggleCase{"tap_open_collapses", 0.6, 0.6, false, 0.3, true},
        ToggleCase{"tap_top_collapses", 0.9, 0.6, false, 0.3, true},
        // The remote walks collapsed -> middle -> top -> collapsed.
        ToggleCase{"step_collapsed", 0.3, 0.6, true, 0.6, false},
        ToggleCase{"step_middle", 0.6, 0.6, true, 0.9, false},
        ToggleCase{"step_top", 0.885, 0.6, true, 0.3, true},
        // Without a middle stop it alternates.
        ToggleCase{"step_no_mid_top", 0.9, std::nullopt, true, 0.3, true},
        ToggleCase{"step_no_mid_collapsed", 0.3, std::nullopt, true, 0.9, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct SnapCase {
  const char* name;
  double size;
  std::optional<double> dragStart;
  double velocity;
  double target;
};

class VpnSheetSnapTest : public ::testing::TestWithParam<SnapCase> {};

TEST_P(VpnSheetSnapTest, EndsAtAStop) {
  const SnapCase& c = GetParam();
  EXPECT_DOUBLE_EQ(vpnSheetSnapTarget(c.size, c.dragStart, c.velocity, vpnSheetStops(0.2, 0.5, 0.8)), c.target);
}

INSTANTIATE_TEST_SUITE_P(
    Drags, VpnSheetSnapTest,
    ::testing::Values(SnapCase{"slow_near_mid", 0.55, 0.2, 100, 0.5}, SnapCase{"slow_near_top", 0.7, 0.2, -100, 0.8},
                      // Equal distances: the lower stop.
                      SnapCase{"tie_lower", 0.35, 0.2, 0, 0.2},
                      // An upward fling from the collapsed stop opens one stop, however far it went.
                      SnapCase{"fling_up_from_collapsed", 0.78, 0.2, -1200, 0.5},
                      // A downward fling from the top lands on the middle stop.
                      SnapCase{"fling_down_from_top", 0.25, 0.8, 1200, 0.5},
                      SnapCase{"fling_up_at_top", 0.8, 0.8, -1200, 0.8},
                      SnapCase{"fling_down_at_bottom", 0.2, 0.2, 900, 0.2},
                      // Without a remembered start a fast release takes the nearest stop.
                      SnapCase{"fling_without_start", 0.7, std::nullopt, -1500, 0.8},
                      // 500 exactly is not a fling.
                      SnapCase{"at_threshold", 0.45, 0.2, -500, 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VpnSheetStops, AMiddleStopOnlyWhenItIsBelowTheTop) {
  EXPECT_EQ(vpnSheetStops(0.2, std::nullopt, 0.8), (std::vector<double>{0.2, 0.8}));
  EXPECT_EQ(vpnSheetStops(0.2, 0.797, 0.8), (std::vector<double>{0.2, 0.8}));
  EXPECT_EQ(vpnSheetStops(0.2, 0.5, 0.8), (std::vector<double>{0.2, 0.5, 0.8}));
  // Without a middle stop a fling from the collapsed stop opens to the top.
  EXPECT_DOUBLE_EQ(vpnSheetSnapTarget(0.3, 0.2, -900, vpnSheetStops(0.2, std::nullopt, 0.8)), 0.8);
}

}  // namespace
}  // namespace korvel::app
