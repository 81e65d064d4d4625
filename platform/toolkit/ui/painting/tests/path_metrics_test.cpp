#include "platform/toolkit/ui/painting/path_metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace korvel::toolkit::ui {
namespace {

TEST(PathMetricsTest, MeasuresLinesAndCurves) {
  const auto square = measureContours(Path::fromRect(Rect::fromLTWH(0, 0, 10, 10)));
  ASSERT_EQ(square.size(), 1u);
  EXPECT_NEAR(square[0].length(), 40, 1e-9);
  EXPECT_TRUE(square[0].isClosed());
  EXPECT_EQ(square[0].pointAt(15), Offset(10, 5));

  const auto circle = measureContours(Path::fromCircle({0, 0}, 10));
  ASSERT_EQ(circle.size(), 1u);
  EXPECT_NEAR(circle[0].length(), 2 * std::numbers::pi * 10, 0.05);

  Path open;
  open.moveTo(0, 0);
  open.lineTo(3, 4);
  open.moveTo(10, 10);  // a lone moveTo is not a contour
  EXPECT_EQ(measureContours(open).size(), 1u);
}

TEST(PathMetricsTest, DashesNeverExceedTheirLength) {
  // 0..34 along a straight line with dash 6, gap 4: dashes 0-6, 10-16, 20-26, 30-34.
  Path line;
  line.moveTo(0, 0);
  line.lineTo(34, 0);
  const auto dashes = measureContours(dashPath(line, {6, 4}));
  ASSERT_EQ(dashes.size(), 4u);
  EXPECT_NEAR(dashes[0].length(), 6, 1e-9);
  EXPECT_NEAR(dashes[3].length(), 4, 1e-9) << "the last dash ends at the contour's end";
  EXPECT_EQ(dashes[1].pointAt(0), Offset(10, 0));

  // A rounded rect: every dash is at most 6 long, and they cover 6/10 of the outline.
  const Path box = Path::fromRRect(RRect::fromRectAndRadius(Rect::fromLTWH(0, 0, 100, 60), Radius::circular(14)));
  const double outline = measureContours(box)[0].length();
  double drawn = 0;
  for (const auto& dash : measureContours(dashPath(box, {6, 4}))) {
    EXPECT_LE(dash.length(), 6 + 1e-6);
    drawn += dash.length();
  }
  EXPECT_NEAR(drawn / outline, 0.6, 0.02);
}

TEST(PathTest, ArcsAndFillType) {
  Path p;
  p.addArc(Rect::fromLTWH(-10, -10, 20, 20), 0, std::numbers::pi / 2);
  // Starts at 3 o'clock and ends at 6 o'clock (clockwise on screen).
  EXPECT_NEAR(p.currentPoint().dx, 0, 1e-9);
  EXPECT_NEAR(p.currentPoint().dy, 10, 1e-9);
  EXPECT_EQ(Path().fillType(), PathFillType::nonZero);

  Path ring = Path::fromCircle({0, 0}, 10);
  ring.addPath(Path::fromCircle({0, 0}, 5));
  EXPECT_TRUE(ring.contains({0, 0})) << "non-zero: same winding fills the middle";
  ring.setFillType(PathFillType::evenOdd);
  EXPECT_FALSE(ring.contains({0, 0}));
  EXPECT_TRUE(ring.contains({7, 0}));
}

}  // namespace
}  // namespace korvel::toolkit::ui
