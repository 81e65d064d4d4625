#include "app/utils/navigation/fold_regions.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;

constexpr double W = 400;
constexpr double H = 720;

DisplayFeature feature(Rect bounds, DisplayFeature::State state = DisplayFeature::State::postureFlat,
                       DisplayFeature::Type type = DisplayFeature::Type::hinge) {
  return {.bounds = bounds, .type = type, .state = state};
}

struct FoldCase {
  const char* name;
  DisplayFeature feature;
  bool isFold;
};

class HorizontalFoldTest : public ::testing::TestWithParam<FoldCase> {};

TEST_P(HorizontalFoldTest, FindsOnlyFullWidthFoldsAcrossTheMiddleThird) {
  const std::optional<Rect> fold = horizontalFoldOf({GetParam().feature}, {W, H});
  EXPECT_EQ(fold.has_value(), GetParam().isFold);
  if (fold) {
    EXPECT_EQ(*fold, GetParam().feature.bounds);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Features, HorizontalFoldTest,
    ::testing::Values(
        FoldCase{"HingeAcrossTheMiddle", feature(Rect::fromLTRB(0, 350, W, 370)), true},
        FoldCase{"CentreExactlyAtAThird", feature(Rect::fromLTRB(0, H / 3 - 10, W, H / 3 + 10)), false},
        FoldCase{"CentreExactlyAtTwoThirds", feature(Rect::fromLTRB(0, 2 * H / 3 - 10, W, 2 * H / 3 + 10)), false},
        FoldCase{"LeftEdgeAtTwo", feature(Rect::fromLTRB(2, 350, W, 370)), false},
        FoldCase{"WithinOnePixelOfTheEdges", feature(Rect::fromLTRB(1, 350, W - 1, 370)), true},
        FoldCase{"HalfOpenedWithoutHeight",
                 feature(Rect::fromLTRB(0, 360, W, 360), DisplayFeature::State::postureHalfOpened), true},
        FoldCase{"FlatWithoutHeight", feature(Rect::fromLTRB(0, 360, W, 360)), false},
        FoldCase{"CutOut",
                 feature(Rect::fromLTRB(0, 350, W, 370), DisplayFeature::State::unknown, DisplayFeature::Type::cutout),
                 false}),
    [](const ::testing::TestParamInfo<FoldCase>& info) { return std::string(info.param.name); });

TEST(HorizontalFold, AnswersTheFirstThatPasses) {
  const std::vector<DisplayFeature> features = {feature(Rect::fromLTRB(5, 350, W, 370)),
                                                feature(Rect::fromLTRB(0, 340, W, 350)),
                                                feature(Rect::fromLTRB(0, 360, W, 380))};
  EXPECT_EQ(horizontalFoldOf(features, {W, H}), Rect::fromLTRB(0, 340, W, 350));
  EXPECT_EQ(horizontalFoldOf({}, {W, H}), std::nullopt);
}

MediaQueryData metricsWithTopPadding(double top) {
  return {.size = {W, H}, .padding = EdgeInsets::only({.top = top}), .viewPadding = EdgeInsets::only({.top = top})};
}

struct OcclusionCase {
  const char* name;
  Rect occlusion;
  double topBefore;
  double topAfter;
};

class ApplyFoldSnapshotTest : public ::testing::TestWithParam<OcclusionCase> {};

TEST_P(ApplyFoldSnapshotTest, RaisesTheTopInsetsOnlyForSmallOcclusionsNearTheTop) {
  const MediaQueryData out =
      applyFoldSnapshot(metricsWithTopPadding(GetParam().topBefore), {.occlusion = {GetParam().occlusion}});
  EXPECT_DOUBLE_EQ(out.padding.top, GetParam().topAfter);
  EXPECT_DOUBLE_EQ(out.viewPadding.top, GetParam().topAfter);
  EXPECT_TRUE(out.displayFeatures.empty());
}

INSTANTIATE_TEST_SUITE_P(Occlusions, ApplyFoldSnapshotTest,
                         ::testing::Values(OcclusionCase{"ExactlyAnEighthTall", Rect::fromLTRB(0, 0, W, H / 8), 0, 0},
                                           OcclusionCase{"ATenthTall", Rect::fromLTRB(0, 0, W, H / 10), 0, H / 10},
                                           OcclusionCase{"AboveTheCurrentPadding", Rect::fromLTRB(0, 0, W, 20), 30, 30},
                                           OcclusionCase{"StartingBelowASixth",
                                                         Rect::fromLTRB(0, H / 6, W, H / 6 + 10), 0, 0}),
                         [](const ::testing::TestParamInfo<OcclusionCase>& info) { return std::string(info.param.name); });

TEST(ApplyFoldSnapshot, AddsOneHalfOpenedFoldPerDivisionAfterTheOwnFeatures) {
  MediaQueryData metrics = metricsWithTopPadding(0);
  metrics.displayFeatures.push_back(feature(Rect::fromLTRB(0, 0, 40, 20), DisplayFeature::State::unknown,
                                            DisplayFeature::Type::cutout));
  const Rect hinge = Rect::fromLTRB(0, 350, W, 370);
  const MediaQueryData out = applyFoldSnapshot(metrics, {.division = {hinge}});
  ASSERT_EQ(out.displayFeatures.size(), 2u);
  EXPECT_EQ(out.displayFeatures[0].type, DisplayFeature::Type::cutout);
  EXPECT_EQ(out.displayFeatures[1],
            (DisplayFeature{.bounds = hinge, .type = DisplayFeature::Type::fold,
                            .state = DisplayFeature::State::postureHalfOpened}));
  EXPECT_EQ(out.size, metrics.size);
}

TEST(FoldSnapshot, EqualityFollowsTheOrderOfTheRectangles) {
  const Rect a = Rect::fromLTRB(0, 0, 1, 1);
  const Rect b = Rect::fromLTRB(2, 2, 3, 3);
  const FoldSnapshot one{.division = {a, b}};
  EXPECT_EQ(one, (FoldSnapshot{.division = {a, b}}));
  EXPECT_EQ(one.hash(), (FoldSnapshot{.division = {a, b}}).hash());
  EXPECT_NE(one, (FoldSnapshot{.division = {b, a}}));
  EXPECT_NE(one, (FoldSnapshot{.occlusion = {a, b}}));
  EXPECT_TRUE(FoldSnapshot{}.empty());
  EXPECT_EQ(FoldSnapshot{}.toString(), "FoldSnapshot(division: [], occlusion: [])");
}

TEST(FoldRegions, StartKeepsTheEmptySnapshot) {
  FoldRegions::start();
  FoldRegions::start();
  EXPECT_TRUE(FoldRegions::started());
  EXPECT_TRUE(FoldRegions::current().value().empty());
}

TEST(FoldAwareMediaQuery, PassesMetricsThroughUntilASnapshotArrives) {
  WidgetTester tester;
  toolkit::async::Executor::Scope scope(tester.executor());
  MediaQueryData seen;
  tester.pumpWidget(FoldAwareMediaQuery::create({.child = Builder::create({.builder = [&](BuildContext& context) {
                                                   seen = MediaQuery::of(context);
                                                   return SizedBox::expand();
                                                 }})}));
  EXPECT_TRUE(seen.displayFeatures.empty());
  EXPECT_EQ(seen.size, (Size{400, 720}));

  const Rect hinge = Rect::fromLTRB(0, 350, 400, 370);
  FoldRegions::current().setValue({.division = {hinge}, .occlusion = {Rect::fromLTRB(0, 0, 400, 50)}});
  tester.pump();
  ASSERT_EQ(seen.displayFeatures.size(), 1u);
  EXPECT_EQ(seen.displayFeatures[0].bounds, hinge);
  EXPECT_DOUBLE_EQ(seen.padding.top, 50);

  FoldRegions::current().setValue({});
  tester.pump();
  EXPECT_TRUE(seen.displayFeatures.empty());
  EXPECT_DOUBLE_EQ(seen.padding.top, 0);
}

}  // namespace
}  // namespace korvel::app
