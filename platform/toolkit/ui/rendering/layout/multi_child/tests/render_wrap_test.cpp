// RenderWrap: runs, spacing, run spacing, alignments within and across runs, mirroring.

#include "platform/toolkit/ui/rendering/layout/multi_child/render_wrap.h"

#include <gmock/gmock.h>

#include "platform/toolkit/ui/rendering/tests/layout_test_support.h"

namespace korvel::toolkit::ui {
namespace {

using layout_testing::leaf;
using layout_testing::offsetOf;

struct WrapCase {
  const char* name;
  WrapSettings settings;
  Size expectedSize;
  std::size_t expectedRuns;
  // Children 40x10, 40x20, 40x10, 90x10 in a wrap 100 wide (loose height 300).
  std::vector<Offset> expectedOffsets;
};

class WrapLayoutTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapLayoutTest, PlacesRuns) {
  const WrapCase& c = GetParam();
  auto wrap = std::make_shared<RenderWrap>(c.settings);
  std::vector<std::shared_ptr<layout_testing::RenderLeaf>> kids = {leaf(40, 10), leaf(40, 20), leaf(40, 10),
                                                                   leaf(90, 10)};
  for (const auto& k : kids) wrap->add(k);
  wrap->layout(BoxConstraints{100, 100, 0, 300}, true);
  EXPECT_EQ(wrap->size(), c.expectedSize);
  EXPECT_EQ(wrap->runCount(), c.expectedRuns);
  ASSERT_EQ(c.expectedOffsets.size(), kids.size());
  for (std::size_t i = 0; i < kids.size(); ++i) {
    EXPECT_NEAR(offsetOf(*kids[i]).dx, c.expectedOffsets[i].dx, 1e-9) << "child " << i;
    EXPECT_NEAR(offsetOf(*kids[i]).dy, c.expectedOffsets[i].dy, 1e-9) << "child " << i;
  }
  const Size dry = wrap->getDryLayout(BoxConstraints{100, 100, 0, 300});
  EXPECT_EQ(dry, c.expectedSize);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WrapLayoutTest,
    ::testing::Values(
        // Runs: [40, 40] (90 with spacing), [40], [90]; heights 20, 10, 10 plus 5 between.
        WrapCase{"Start", {.spacing = 10, .runSpacing = 5}, {100, 50}, 3, {{0, 0}, {50, 0}, {0, 25}, {0, 40}}},
        WrapCase{"NoSpacing", {}, {100, 40}, 3, {{0, 0}, {40, 0}, {0, 20}, {0, 30}}},
        WrapCase{"CenterAndCrossCenter",
                 {.alignment = WrapAlignment::center,
                  .spacing = 10,
                  .runSpacing = 5,
                  .crossAxisAlignment = WrapCrossAlignment::center},
                 {100, 50},
                 3,
                 {{5, 5}, {55, 0}, {30, 25}, {5, 40}}},
        WrapCase{"SpaceBetweenAndCrossEnd",
                 {.alignment = WrapAlignment::spaceBetween,
                  .spacing = 10,
                  .runSpacing = 5,
                  .crossAxisAlignment = WrapCrossAlignment::end},
                 {100, 50},
                 3,
                 {{0, 10}, {60, 0}, {0, 25}, {0, 40}}},
        WrapCase{"RightToLeft",
                 {.spacing = 10, .runSpacing = 5, .textDirection = TextDirection::rtl},
                 {100, 50},
                 3,
                 {{60, 0}, {10, 0}, {60, 25}, {10, 40}}},
        // Runs stack from the bottom; within a run "start" is its bottom edge.
        WrapCase{"VerticalDirectionUp",
                 {.spacing = 10, .runSpacing = 5, .verticalDirection = VerticalDirection::up},
                 {100, 50},
                 3,
                 {{0, 40}, {50, 30}, {0, 15}, {0, 0}}}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

TEST(WrapTest, RunAlignmentSharesTheCrossSpace) {
  auto wrap = std::make_shared<RenderWrap>(WrapSettings{.runAlignment = WrapAlignment::end});
  auto a = leaf(60, 10);
  auto b = leaf(60, 10);
  wrap->add(a);
  wrap->add(b);
  wrap->layout(BoxConstraints::tight({100, 100}), true);
  EXPECT_EQ(wrap->runCount(), 2u);
  EXPECT_EQ(offsetOf(*a), Offset(0, 80));
  EXPECT_EQ(offsetOf(*b), Offset(0, 90));
}

TEST(WrapTest, VerticalWrapRunsDownThenAcross) {
  auto wrap = std::make_shared<RenderWrap>(WrapSettings{.direction = Axis::vertical, .spacing = 4, .runSpacing = 6});
  auto a = leaf(10, 30);
  auto b = leaf(20, 30);
  auto c = leaf(10, 30);
  wrap->add(a);
  wrap->add(b);
  wrap->add(c);
  wrap->layout(BoxConstraints::loose({200, 70}), true);
  EXPECT_EQ(wrap->runCount(), 2u);
  EXPECT_EQ(offsetOf(*b), Offset(0, 34));
  EXPECT_EQ(offsetOf(*c), Offset(26, 0));
  EXPECT_EQ(wrap->size(), Size(36, 64));
}

TEST(WrapTest, IntrinsicWidths) {
  auto wrap = std::make_shared<RenderWrap>(WrapSettings{.spacing = 10});
  wrap->add(leaf(40, 10));
  wrap->add(leaf(70, 10));
  EXPECT_DOUBLE_EQ(wrap->getMinIntrinsicWidth(BoxConstraints::kInfinity), 70);
  EXPECT_DOUBLE_EQ(wrap->getMaxIntrinsicWidth(BoxConstraints::kInfinity), 120);
  EXPECT_DOUBLE_EQ(wrap->getMinIntrinsicHeight(100), 10 + 10);
}

}  // namespace
}  // namespace korvel::toolkit::ui
