#include "platform/toolkit/ui/painting/blur/blurred_shape_cache.h"

#include <gtest/gtest.h>

#include "platform/toolkit/ui/painting/canvas.h"
#include "platform/toolkit/ui/painting/render_target.h"

namespace korvel::toolkit::ui {
namespace {

Paint shadowPaint(MaskFilter filter = MaskFilter::blur(BlurStyle::normal, 6)) {
  Paint paint = Paint::fill(Color(0xCC102040));
  paint.maskFilter = filter;
  return paint;
}

// The uncached way: an identity colour filter makes the paint skip the cache.
Paint uncached(Paint paint) {
  paint.colorFilter = ColorFilter::matrix({1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0});
  return paint;
}

QImage paintShadow(const Paint& paint, Offset at, double ratio, const Rect* clip = nullptr) {
  RenderTarget target({120, 90}, ratio);
  Canvas& canvas = target.canvas();
  if (clip != nullptr) canvas.clipRect(*clip);
  canvas.drawRRect(RRect::fromRectAndRadius(Rect::fromLTWH(at.dx, at.dy, 50, 30), Radius::circular(8)), paint);
  return target.image().copy();
}

int maxDifference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max({worst, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                        std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    }
  }
  return worst;
}

class BlurredShapeCacheTest : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override { BlurredShapeCache::forThisThread().clear(); }
};

TEST_P(BlurredShapeCacheTest, CachedShadowMatchesTheUncachedOneAndIsReused) {
  const QImage reference = paintShadow(uncached(shadowPaint()), {30, 25}, GetParam());
  EXPECT_EQ(BlurredShapeCache::forThisThread().size(), 0u);
  const QImage first = paintShadow(shadowPaint(), {30, 25}, GetParam());
  EXPECT_EQ(BlurredShapeCache::forThisThread().size(), 1u);
  EXPECT_LE(maxDifference(first, reference), 1);
  // Again, and moved by whole pixels: the same entry, the same pixels.
  EXPECT_EQ(paintShadow(shadowPaint(), {30, 25}, GetParam()), first);
  const QImage moved = paintShadow(shadowPaint(), {33, 25}, GetParam());
  EXPECT_EQ(BlurredShapeCache::forThisThread().size(), 1u);
  EXPECT_LE(maxDifference(moved, paintShadow(uncached(shadowPaint()), {33, 25}, GetParam())), 1);
}

TEST_P(BlurredShapeCacheTest, ClipsAndOtherBlursAreHonoured) {
  const Rect clip = Rect::fromLTWH(0, 0, 55, 90);
  EXPECT_LE(maxDifference(paintShadow(shadowPaint(), {30, 25}, GetParam(), &clip),
                          paintShadow(uncached(shadowPaint()), {30, 25}, GetParam(), &clip)),
            1);
  // Another sigma is another entry; blur styles other than normal are not cached.
  paintShadow(shadowPaint(MaskFilter::blur(BlurStyle::normal, 3)), {30, 25}, GetParam());
  EXPECT_EQ(BlurredShapeCache::forThisThread().size(), 2u);
  paintShadow(shadowPaint(MaskFilter::blur(BlurStyle::outer, 3)), {30, 25}, GetParam());
  EXPECT_EQ(BlurredShapeCache::forThisThread().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Ratios, BlurredShapeCacheTest, ::testing::Values(1.0, 2.0));

TEST(BlurredShapeCacheBoundsTest, LeastRecentlyUsedEntriesGoFirst) {
  BlurredShapeCache cache;
  QPainterPath path;
  path.addRect(0, 0, 4, 4);
  for (int i = 0; i < int(BlurredShapeCache::kMaxEntries) + 3; ++i) {
    cache.insert(BlurredShapeCache::Key::of(path, 0xFF000000u + i, 2), QImage(8, 8, QImage::Format_ARGB32_Premultiplied));
    if (i == 0) continue;
    ASSERT_NE(cache.find(BlurredShapeCache::Key::of(path, 0xFF000000u, 2)), nullptr) << "kept while in use";
  }
  EXPECT_EQ(cache.size(), BlurredShapeCache::kMaxEntries);
  EXPECT_EQ(cache.find(BlurredShapeCache::Key::of(path, 0xFF000001u, 2)), nullptr);
}

}  // namespace
}  // namespace korvel::toolkit::ui
