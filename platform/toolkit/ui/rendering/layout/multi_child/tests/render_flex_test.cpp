// RenderFlex: sizes, flex factors, alignments, direction mirroring, baselines, overflow.

#include "platform/toolkit/ui/rendering/layout/multi_child/render_flex.h"

#include <gmock/gmock.h>

#include "platform/toolkit/ui/rendering/tests/layout_test_support.h"

namespace korvel::toolkit::ui {
namespace {

using layout_testing::leaf;
using layout_testing::offsetOf;

struct FlexCase {
  const char* name;
  FlexSettings settings;
  BoxConstraints constraints;
  Size expectedSize;
  // Offsets of the children 50x20 and 30x40.
  std::vector<Offset> expectedOffsets;
};

void PrintTo(const FlexCase& c, std::ostream* out) { *out << c.name; }

class FlexAlignmentTest : public ::testing::TestWithParam<FlexCase> {};

TEST_P(FlexAlignmentTest, PlacesChildren) {
  const FlexCase& c = GetParam();
  auto flex = std::make_shared<RenderFlex>(c.settings);
  auto a = leaf(50, 20);
  auto b = leaf(30, 40);
  flex->add(a);
  flex->add(b);
  flex->layout(c.constraints, true);
  EXPECT_EQ(flex->size(), c.expectedSize);
  ASSERT_EQ(c.expectedOffsets.size(), 2u);
  EXPECT_NEAR(offsetOf(*a).dx, c.expectedOffsets[0].dx, 1e-9);
  EXPECT_NEAR(offsetOf(*a).dy, c.expectedOffsets[0].dy, 1e-9);
  EXPECT_NEAR(offsetOf(*b).dx, c.expectedOffsets[1].dx, 1e-9);
  EXPECT_NEAR(offsetOf(*b).dy, c.expectedOffsets[1].dy, 1e-9);
  EXPECT_FALSE(flex->hasOverflow());
}

constexpr BoxConstraints kRow = BoxConstraints::loose({300, 100});
constexpr BoxConstraints kColumn = BoxConstraints::loose({100, 200});
using MA = MainAxisAlignment;
using CA = CrossAxisAlignment;

INSTANTIATE_TEST_SUITE_P(
    Table, FlexAlignmentTest,
    ::testing::Values(
        FlexCase{"RowStart", {}, kRow, {300, 40}, {{0, 10}, {50, 0}}},
        FlexCase{"RowEnd", {.mainAxisAlignment = MA::end}, kRow, {300, 40}, {{220, 10}, {270, 0}}},
        FlexCase{"RowCenter", {.mainAxisAlignment = MA::center}, kRow, {300, 40}, {{110, 10}, {160, 0}}},
        FlexCase{"RowSpaceBetween", {.mainAxisAlignment = MA::spaceBetween}, kRow, {300, 40}, {{0, 10}, {270, 0}}},
        FlexCase{"RowSpaceAround", {.mainAxisAlignment = MA::spaceAround}, kRow, {300, 40}, {{55, 10}, {215, 0}}},
        FlexCase{"RowSpaceEvenly",
                 {.mainAxisAlignment = MA::spaceEvenly},
                 kRow,
                 {300, 40},
                 {{220.0 / 3, 10}, {220.0 / 3 * 2 + 50, 0}}},
        FlexCase{"RowMin", {.mainAxisSize = MainAxisSize::min}, kRow, {80, 40}, {{0, 10}, {50, 0}}},
        FlexCase{"RowCrossStart", {.crossAxisAlignment = CA::start}, kRow, {300, 40}, {{0, 0}, {50, 0}}},
        FlexCase{"RowCrossEnd", {.crossAxisAlignment = CA::end}, kRow, {300, 40}, {{0, 20}, {50, 0}}},
        // Right to left: the first child at the right edge, "start" alignments mirrored.
        FlexCase{"RowRtlStart", {.textDirection = TextDirection::rtl}, kRow, {300, 40}, {{250, 10}, {220, 0}}},
        FlexCase{"RowRtlEnd",
                 {.mainAxisAlignment = MA::end, .textDirection = TextDirection::rtl},
                 kRow,
                 {300, 40},
                 {{30, 10}, {0, 0}}},
        // verticalDirection up flips the cross axis of a row: start is the bottom.
        FlexCase{"RowCrossStartUp",
                 {.crossAxisAlignment = CA::start, .verticalDirection = VerticalDirection::up},
                 kRow,
                 {300, 40},
                 {{0, 20}, {50, 0}}},
        FlexCase{"ColumnStart", {.direction = Axis::vertical}, kColumn, {50, 200}, {{0, 0}, {10, 20}}},
        FlexCase{"ColumnUp",
                 {.direction = Axis::vertical, .verticalDirection = VerticalDirection::up},
                 kColumn,
                 {50, 200},
                 {{0, 180}, {10, 140}}},
        FlexCase{"ColumnCrossStartRtl",
                 {.direction = Axis::vertical, .crossAxisAlignment = CA::start, .textDirection = TextDirection::rtl},
                 kColumn,
                 {50, 200},
                 {{0, 0}, {20, 20}}},
        FlexCase{"ColumnMinCenter",
                 {.direction = Axis::vertical, .mainAxisAlignment = MA::center, .mainAxisSize = MainAxisSize::min},
                 kColumn,
                 {50, 60},
                 {{0, 0}, {10, 20}}},
        // Tight constraints win over mainAxisSize min.
        FlexCase{"TightRowMin",
                 {.mainAxisAlignment = MA::center, .mainAxisSize = MainAxisSize::min},
                 BoxConstraints::tight({200, 50}),
                 {200, 50},
                 {{60, 15}, {110, 5}}}),
    [](const ::testing::TestParamInfo<FlexCase>& info) { return std::string(info.param.name); });

TEST(FlexTest, SharesFreeSpaceByFlexFactorsAndFits) {
  auto flex = std::make_shared<RenderFlex>();
  auto fixed = leaf(50, 10);
  auto one = leaf(10, 10);
  auto two = leaf(10, 10);
  auto loose = leaf(30, 10);
  flex->add(fixed);
  flex->add(one);
  flex->add(two);
  flex->add(loose);
  one->parentDataAs<FlexParentData>()->flex = 1;
  two->parentDataAs<FlexParentData>()->flex = 2;
  auto* looseData = loose->parentDataAs<FlexParentData>();
  looseData->flex = 1;
  looseData->fit = FlexFit::loose;
  flex->layout(BoxConstraints::tight({350, 10}), true);
  // 300 free pixels in four shares of 75: tight children fill theirs, the loose one stays small.
  EXPECT_DOUBLE_EQ(one->size().width, 75);
  EXPECT_DOUBLE_EQ(two->size().width, 150);
  EXPECT_DOUBLE_EQ(loose->size().width, 30);
  EXPECT_DOUBLE_EQ(offsetOf(*two).dx, 125);
  EXPECT_DOUBLE_EQ(offsetOf(*loose).dx, 275);
  EXPECT_FALSE(flex->hasOverflow());
}

TEST(FlexTest, StretchGivesChildrenTheCrossExtent) {
  auto flex = std::make_shared<RenderFlex>(FlexSettings{.crossAxisAlignment = CrossAxisAlignment::stretch});
  auto a = leaf(50, 20);
  flex->add(a);
  flex->layout(BoxConstraints::loose({300, 100}), true);
  EXPECT_EQ(a->size(), Size(50, 100));
  EXPECT_EQ(flex->size(), Size(300, 100));
}

TEST(FlexTest, AlignsBaselines) {
  auto flex = std::make_shared<RenderFlex>(FlexSettings{.crossAxisAlignment = CrossAxisAlignment::baseline});
  auto small = leaf(20, 20, std::nullopt, 15.0);
  auto big = leaf(20, 40, std::nullopt, 30.0);
  flex->add(small);
  flex->add(big);
  flex->layout(BoxConstraints::loose({300, 100}), true);
  EXPECT_DOUBLE_EQ(offsetOf(*small).dy, 15);
  EXPECT_DOUBLE_EQ(offsetOf(*big).dy, 0);
  EXPECT_DOUBLE_EQ(flex->size().height, 40);
  EXPECT_EQ(flex->getDistanceToBaseline(TextBaseline::alphabetic), 30.0);
}

TEST(FlexTest, ReportsOverflowAndClipsWhenAsked) {
  auto flex = std::make_shared<RenderFlex>(FlexSettings{.clipBehavior = Clip::hardEdge});
  auto a = leaf(80, 10, Color(0xFFFF0000));
  auto b = leaf(50, 10, Color(0xFF0000FF));
  flex->add(a);
  flex->add(b);
  flex->layout(BoxConstraints::tight({100, 10}), true);
  EXPECT_TRUE(flex->hasOverflow());
  EXPECT_DOUBLE_EQ(flex->overflow(), 30);
  EXPECT_EQ(flex->describeApproximatePaintClip(*a), Rect::fromLTWH(0, 0, 100, 10));
  // Painted into a wider image: nothing past the flex's right edge.
  const QImage image = layout_testing::paintToImage(*flex, {140, 10});
  EXPECT_EQ(layout_testing::pixel(image, 90, 5), Color(0xFF0000FF));
  EXPECT_EQ(layout_testing::pixel(image, 120, 5), Color(0xFFFFFFFF));

  flex->setSettings({});
  flex->layout(BoxConstraints::tight({100, 10}), true);
  const QImage unclipped = layout_testing::paintToImage(*flex, {140, 10});
  EXPECT_EQ(layout_testing::pixel(unclipped, 120, 5), Color(0xFF0000FF));
}

TEST(FlexTest, FlexibleChildrenInAnUnboundedAxisTakeTheirOwnSize) {
  auto column = std::make_shared<RenderFlex>(FlexSettings{.direction = Axis::vertical});
  auto a = leaf(10, 30);
  column->add(a);
  a->parentDataAs<FlexParentData>()->flex = 1;
  column->layout(BoxConstraints{0, 100, 0, BoxConstraints::kInfinity}, true);
  EXPECT_EQ(a->size(), Size(10, 30));
  EXPECT_EQ(column->size(), Size(10, 30));
}

TEST(FlexTest, IntrinsicsAndDryLayoutAgreeWithLayout) {
  auto row = std::make_shared<RenderFlex>(FlexSettings{.mainAxisSize = MainAxisSize::min});
  auto a = leaf(50, 20);
  auto b = leaf(30, 40);
  auto c = leaf(20, 10);
  row->add(a);
  row->add(b);
  row->add(c);
  c->parentDataAs<FlexParentData>()->flex = 2;
  // The flexible child needs 20 for 2 shares: the row's natural width is 50 + 30 + 20.
  EXPECT_DOUBLE_EQ(row->getMaxIntrinsicWidth(BoxConstraints::kInfinity), 100);
  EXPECT_DOUBLE_EQ(row->getMaxIntrinsicHeight(BoxConstraints::kInfinity), 40);
  const BoxConstraints constraints = BoxConstraints::loose({300, 100});
  const Size dry = row->getDryLayout(constraints);
  row->layout(constraints, true);
  EXPECT_EQ(dry, row->size());
}

}  // namespace
}  // namespace korvel::toolkit::ui
