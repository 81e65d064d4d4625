#include "platform/toolkit/ui/foundation/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace korvel::toolkit::ui {
namespace {

struct RectCase {
  std::string name;
  Rect actual;
  Rect expected;
};

TEST(RectTest, ConstructorsAndOperations) {
  const Rect r = Rect::fromLTWH(10, 20, 30, 40);  // 10,20 .. 40,60
  const std::vector<RectCase> cases = {
      {"fromLTWH", r, Rect::fromLTRB(10, 20, 40, 60)},
      {"fromCenter", Rect::fromCenter({25, 40}, 30, 40), r},
      {"fromCircle", Rect::fromCircle({5, 5}, 5), Rect::fromLTRB(0, 0, 10, 10)},
      {"fromPoints any order", Rect::fromPoints({40, 20}, {10, 60}), r},
      {"inflate", r.inflate(5), Rect::fromLTRB(5, 15, 45, 65)},
      {"deflate", r.deflate(5), Rect::fromLTRB(15, 25, 35, 55)},
      {"shift", r.shift({1, -2}), Rect::fromLTRB(11, 18, 41, 58)},
      {"translate", r.translate(-10, -20), Rect::fromLTWH(0, 0, 30, 40)},
      {"intersect overlap", r.intersect(Rect::fromLTRB(30, 0, 100, 30)), Rect::fromLTRB(30, 20, 40, 30)},
      {"intersect disjoint is empty, not inverted", r.intersect(Rect::fromLTRB(100, 100, 200, 200)),
       Rect::fromLTRB(100, 100, 100, 100)},
      {"expandToInclude", r.expandToInclude(Rect::fromLTRB(0, 50, 15, 70)), Rect::fromLTRB(0, 20, 40, 70)},
      {"lerp half", Rect::lerp(Rect::zero(), Rect::fromLTRB(10, 10, 20, 20), 0.5), Rect::fromLTRB(5, 5, 10, 10)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
  EXPECT_EQ(r.center(), Offset(25, 40));
  EXPECT_EQ(r.size(), Size(30, 40));
  EXPECT_EQ(r.bottomRight(), Offset(40, 60));
  EXPECT_TRUE(r.intersect(Rect::fromLTRB(100, 100, 200, 200)).isEmpty());
  EXPECT_GE(r.intersect(Rect::fromLTRB(100, 100, 200, 200)).width(), 0);
}

TEST(RectTest, ContainsIncludesLeftTopEdgesOnly) {
  const Rect r = Rect::fromLTRB(0, 0, 10, 10);
  struct Case {
    Offset p;
    bool inside;
  };
  for (const Case& c : std::vector<Case>{{{0, 0}, true}, {{9.99, 9.99}, true}, {{10, 5}, false},
                                         {{5, 10}, false}, {{-0.01, 5}, false}}) {
    EXPECT_EQ(r.contains(c.p), c.inside) << c.p;
  }
  EXPECT_TRUE(r.overlaps(Rect::fromLTRB(9, 9, 20, 20)));
  EXPECT_FALSE(r.overlaps(Rect::fromLTRB(10, 0, 20, 10))) << "touching edges do not overlap";
}

TEST(RRectTest, ContainsRespectsCornersAndScalesOversizedRadii) {
  const RRect rr = RRect::fromRectAndRadius(Rect::fromLTWH(0, 0, 100, 50), Radius::circular(20));
  EXPECT_TRUE(rr.contains({50, 25}));
  EXPECT_FALSE(rr.contains({1, 1})) << "outside the rounded top-left corner";
  EXPECT_TRUE(rr.contains({8, 8}));  // inside the corner circle centred at (20, 20)
  EXPECT_FALSE(rr.contains({99, 49}));

  // Radii of 100 on a 100x50 box: both sides scale by 50/200, so the box becomes a stadium
  // with radius 25 at each end.
  const RRect huge = RRect::fromRectAndRadius(Rect::fromLTWH(0, 0, 100, 50), Radius::circular(100));
  const RRect scaled = huge.scaleRadii();
  EXPECT_EQ(scaled.topLeft, Radius::circular(25));
  EXPECT_EQ(scaled.bottomRight, Radius::circular(25));
  EXPECT_TRUE(huge.contains({50, 1}));
  EXPECT_FALSE(huge.contains({2, 2}));
}

TEST(RRectTest, InflateKeepsOutlineParallelAndSquareCornersSquare) {
  const RRect rr = RRect::fromRectAndCorners(Rect::fromLTWH(0, 0, 40, 40), {.topLeft = Radius::circular(10)});
  const RRect grown = rr.inflate(5);
  EXPECT_EQ(grown.rect, Rect::fromLTRB(-5, -5, 45, 45));
  EXPECT_EQ(grown.topLeft, Radius::circular(15));
  EXPECT_EQ(grown.topRight, Radius::zero());
  const RRect shrunk = rr.deflate(15);
  EXPECT_EQ(shrunk.topLeft, Radius::zero()) << "radii stop at zero";
  EXPECT_TRUE(RRect::fromRectAndRadius(Rect::fromLTWH(0, 0, 10, 10), Radius::circular(5)).isCircle());
}

TEST(EdgeInsetsTest, SidesSumsAndRectArithmetic) {
  const EdgeInsets e = EdgeInsets::only({.left = 1, .top = 2, .right = 3, .bottom = 4});
  EXPECT_EQ(e.horizontal(), 4);
  EXPECT_EQ(e.vertical(), 6);
  EXPECT_EQ(EdgeInsets::symmetric({.horizontal = 16, .vertical = 8}), EdgeInsets(16, 8, 16, 8));
  EXPECT_EQ(e.deflateRect(Rect::fromLTWH(0, 0, 100, 100)), Rect::fromLTRB(1, 2, 97, 96));
  EXPECT_EQ(e.inflateRect(e.deflateRect(Rect::fromLTWH(0, 0, 100, 100))), Rect::fromLTWH(0, 0, 100, 100));
  EXPECT_EQ(e.deflateSize(Size(3, 3)), Size(0, 0)) << "never negative";
  EXPECT_EQ(EdgeInsets::lerp(EdgeInsets::zero(), EdgeInsets::all(10), 0.25), EdgeInsets::all(2.5));
}

TEST(DirectionalTest, ResolveSwapsStartAndEndInRtl) {
  const EdgeInsetsDirectional d = EdgeInsetsDirectional::only({.start = 10, .top = 1, .end = 2, .bottom = 3});
  EXPECT_EQ(d.resolve(TextDirection::ltr), EdgeInsets(10, 1, 2, 3));
  EXPECT_EQ(d.resolve(TextDirection::rtl), EdgeInsets(2, 1, 10, 3));

  // A mixed sum resolves each part in its own terms.
  const EdgeInsetsGeometry mixed = EdgeInsetsGeometry(EdgeInsets::only({.left = 5})) + EdgeInsetsGeometry(d);
  EXPECT_EQ(mixed.resolve(TextDirection::ltr), EdgeInsets(15, 1, 2, 3));
  EXPECT_EQ(mixed.resolve(TextDirection::rtl), EdgeInsets(7, 1, 10, 3));
  EXPECT_EQ(mixed.horizontal(), 17);

  struct Case {
    AlignmentGeometry alignment;
    TextDirection direction;
    Alignment expected;
  };
  for (const Case& c : std::vector<Case>{
           {AlignmentDirectional::centerStart, TextDirection::ltr, Alignment::centerLeft},
           {AlignmentDirectional::centerStart, TextDirection::rtl, Alignment::centerRight},
           {AlignmentDirectional::bottomEnd, TextDirection::rtl, Alignment::bottomLeft},
           {Alignment::topRight, TextDirection::rtl, Alignment::topRight},
       }) {
    EXPECT_EQ(c.alignment.resolve(c.direction), c.expected) << c.alignment;
  }
}

TEST(AlignmentTest, PlacesPointsAndChildren) {
  const Rect box = Rect::fromLTWH(10, 10, 100, 50);
  EXPECT_EQ(Alignment::center.withinRect(box), Offset(60, 35));
  EXPECT_EQ(Alignment::bottomRight.alongSize(Size(100, 50)), Offset(100, 50));
  EXPECT_EQ(Alignment::topLeft.inscribe(Size(20, 10), box), Rect::fromLTWH(10, 10, 20, 10));
  EXPECT_EQ(Alignment::center.inscribe(Size(20, 10), box), Rect::fromLTWH(50, 30, 20, 10));
  EXPECT_EQ(Alignment::bottomRight.inscribe(Size(20, 10), box), Rect::fromLTWH(90, 50, 20, 10));
  // Free space 80x40: a child at the centre starts at (40, 20).
  EXPECT_EQ(Alignment::center.alongOffset(Offset(80, 40)), Offset(40, 20));
}

TEST(TransformTest, CompositionOrderAndClockwiseRotation) {
  const double quarter = std::numbers::pi / 2;
  // Clockwise on screen: +x turns into +y (downwards).
  const Offset turned = Transform::rotation(quarter).mapPoint({1, 0});
  EXPECT_NEAR(turned.dx, 0, 1e-12);
  EXPECT_NEAR(turned.dy, 1, 1e-12);

  // translation * scaling: scale first, then move.
  const Transform t = Transform::translation(10, 0) * Transform::scaling(2);
  EXPECT_EQ(t.mapPoint({1, 1}), Offset(12, 2));
  EXPECT_EQ(Transform::translation(10, 0).scaled(2, 2), t);

  const Offset about = Transform::rotationAbout(quarter, {5, 5}).mapPoint({6, 5});
  EXPECT_NEAR(about.dx, 5, 1e-12);
  EXPECT_NEAR(about.dy, 6, 1e-12);

  const auto inverse = t.inverted();
  ASSERT_TRUE(inverse.has_value());
  EXPECT_EQ(inverse->mapPoint({12, 2}), Offset(1, 1));
  EXPECT_FALSE(Transform::scaling(0, 1).inverted().has_value());
  EXPECT_EQ(Transform::scaling(2, 3).mapRect(Rect::fromLTWH(1, 1, 1, 1)), Rect::fromLTRB(2, 3, 4, 6));
}

TEST(OffsetTest, DirectionIsClockwiseFromPositiveX) {
  const Offset down = Offset::fromDirection(std::numbers::pi / 2, 3);
  EXPECT_NEAR(down.dx, 0, 1e-12);
  EXPECT_NEAR(down.dy, 3, 1e-12);
  EXPECT_DOUBLE_EQ(Offset(3, 4).distance(), 5);
  EXPECT_DOUBLE_EQ(Offset(0, 1).direction(), std::numbers::pi / 2);
}

}  // namespace
}  // namespace korvel::toolkit::ui
