// BoxConstraints: constraining sizes, combining constraints and the derived constraints
// that layouts pass to their children.

#include <gtest/gtest.h>

#include <sstream>

#include "platform/toolkit/ui/rendering/box/box_constraints.h"

namespace korvel::toolkit::ui {
namespace {

constexpr double kInf = BoxConstraints::kInfinity;

struct ConstrainCase {
  const char* name;
  BoxConstraints constraints;
  Size input;
  Size constrained;
  Size aspectPreserved;
};

class ConstrainTest : public ::testing::TestWithParam<ConstrainCase> {};

TEST_P(ConstrainTest, ClampsEachAxisAndPreservesTheRatioWhereAsked) {
  const auto& c = GetParam();
  EXPECT_EQ(c.constraints.constrain(c.input), c.constrained);
  EXPECT_EQ(c.constraints.constrainSizeAndAttemptToPreserveAspectRatio(c.input), c.aspectPreserved);
}

INSTANTIATE_TEST_SUITE_P(
    BoxConstraints, ConstrainTest,
    ::testing::Values(ConstrainCase{"inside", BoxConstraints::loose({100, 100}), {40, 20}, {40, 20}, {40, 20}},
                      ConstrainCase{"too_wide", BoxConstraints::loose({100, 100}), {200, 50}, {100, 50}, {100, 25}},
                      ConstrainCase{"too_small", {.minWidth = 50, .maxWidth = 100, .minHeight = 50, .maxHeight = 100},
                                    {10, 20},
                                    {50, 50},
                                    {50, 100}},
                      ConstrainCase{"tight", BoxConstraints::tight({30, 40}), {200, 50}, {30, 40}, {30, 40}},
                      ConstrainCase{"unbounded", BoxConstraints{}, {1e6, 3}, {1e6, 3}, {1e6, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoxConstraintsTest, FactoriesAndPredicates) {
  const auto tight = BoxConstraints::tight({10, 20});
  EXPECT_TRUE(tight.isTight());
  EXPECT_EQ(tight.biggest(), Size(10, 20));
  EXPECT_EQ(tight.smallest(), Size(10, 20));

  const auto loose = BoxConstraints::loose({10, 20});
  EXPECT_FALSE(loose.isTight());
  EXPECT_EQ(loose.smallest(), Size(0, 0));

  const auto width = BoxConstraints::tightFor({.width = 48});
  EXPECT_TRUE(width.hasTightWidth());
  EXPECT_FALSE(width.hasTightHeight());
  EXPECT_FALSE(width.hasBoundedHeight());

  EXPECT_EQ(BoxConstraints::tightForFinite({kInf, 5}), BoxConstraints::tightFor({.height = 5}));
  EXPECT_EQ(BoxConstraints::expand({.height = 3}), (BoxConstraints{kInf, kInf, 3, 3}));
  EXPECT_TRUE(BoxConstraints{}.isNormalized());
  EXPECT_FALSE((BoxConstraints{.minWidth = 5, .maxWidth = 2}).isNormalized());
  EXPECT_EQ((BoxConstraints{.minWidth = 5, .maxWidth = 2, .minHeight = -1}).normalize(),
            (BoxConstraints{.minWidth = 5, .maxWidth = 5, .minHeight = 0}));
  EXPECT_TRUE(loose.isSatisfiedBy({10, 0}));
  EXPECT_FALSE(loose.isSatisfiedBy({10.5, 0}));
}

TEST(BoxConstraintsTest, DerivedConstraints) {
  const BoxConstraints c{.minWidth = 20, .maxWidth = 100, .minHeight = 10, .maxHeight = 50};
  // Deflating never goes below zero, and keeps max >= min.
  EXPECT_EQ(c.deflate(EdgeInsets::fromLTRB(5, 5, 5, 5)), (BoxConstraints{10, 90, 0, 40}));
  EXPECT_EQ(c.deflate(EdgeInsets::all(60)), (BoxConstraints{0, 0, 0, 0}));
  EXPECT_EQ(c.loosen(), (BoxConstraints{0, 100, 0, 50}));
  // Enforce clamps every value into the outer range.
  EXPECT_EQ(BoxConstraints::tight({200, 5}).enforce(c), (BoxConstraints{100, 100, 10, 10}));
  EXPECT_EQ(BoxConstraints::expand().enforce(BoxConstraints::loose({30, 40})), BoxConstraints::tight({30, 40}));
  EXPECT_EQ(c.tighten({.width = 500}), (BoxConstraints{100, 100, 10, 50}));
  EXPECT_EQ(c.widthConstraints(), (BoxConstraints{20, 100, 0, kInf}));
  EXPECT_EQ(c.heightConstraints(), (BoxConstraints{0, kInf, 10, 50}));
  EXPECT_EQ(c.flipped(), (BoxConstraints{10, 50, 20, 100}));
}

TEST(BoxConstraintsTest, Prints) {
  std::ostringstream out;
  out << BoxConstraints{.maxWidth = 100, .minHeight = 5, .maxHeight = 5};
  EXPECT_EQ(out.str(), "BoxConstraints(0<=w<=100, h=5)");
}

}  // namespace
}  // namespace korvel::toolkit::ui
