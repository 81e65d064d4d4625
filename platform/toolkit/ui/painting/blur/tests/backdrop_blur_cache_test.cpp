// The backdrop blur cache: the same pixels and sigmas give the kept blur (equal to a fresh
// one), anything else is blurred anew, the bound holds, and a canvas's backdrop blur goes
// through the cache in use.

#include "platform/toolkit/ui/painting/blur/backdrop_blur_cache.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/toolkit/ui/painting/blur/gaussian_blur.h"
#include "platform/toolkit/ui/painting/canvas.h"
#include "platform/toolkit/ui/painting/render_target.h"

namespace korvel::toolkit::ui {
namespace {

// Stripes and a square: a backdrop whose blur shows where every pixel came from.
QImage backdrop(int width = 64, int height = 40) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool square = x > 20 && x < 36 && y > 10 && y < 26;
      image.setPixel(x, y, square ? 0xFF2050E0u : ((x / 4) % 2 ? 0xFFF0F0F0u : 0xFF303030u));
    }
  }
  return image;
}

QImage freshBlur(QImage image, double sx, double sy) {
  gaussianBlur(image, sx, sy, BlurEdge::clamp);
  return image;
}

TEST(BackdropBlurCache, TheSamePixelsGiveTheKeptBlurAndAnyChangeBlursAnew) {
  struct Case {
    std::string name;
    std::function<QImage()> image;
    double sx = 6;
    double sy = 6;
    bool hit;
  };
  const Case cases[] = {
      {"the same pixels in another image", [] { return backdrop(); }, 6, 6, true},
      {"one pixel changed", [] { QImage i = backdrop(); i.setPixel(50, 30, 0xFFFF0000u); return i; }, 6, 6, false},
      {"another sigma across", [] { return backdrop(); }, 7, 6, false},
      {"another sigma down", [] { return backdrop(); }, 6, 3, false},
      {"one row more", [] { return backdrop(64, 41); }, 6, 6, false},
  };
  for (const Case& c : cases) {
    BackdropBlurCache cache;
    const QImage first = cache.blurred(backdrop(), 6, 6);
    EXPECT_TRUE(first == freshBlur(backdrop(), 6, 6)) << c.name;
    const QImage image = c.image();
    const QImage second = cache.blurred(image, c.sx, c.sy);
    EXPECT_EQ(cache.hits(), c.hit ? 1u : 0u) << c.name;
    EXPECT_EQ(cache.misses(), c.hit ? 1u : 2u) << c.name;
    // Kept or not, the answer is the blur of these pixels.
    EXPECT_TRUE(second == freshBlur(image, c.sx, c.sy)) << c.name;
  }
}

TEST(BackdropBlurCache, KeepsAtMostItsBoundAndDropsTheLeastRecentlyUsed) {
  BackdropBlurCache cache(2);
  QImage a = backdrop(), b = backdrop(), c = backdrop();
  b.setPixel(0, 0, 0xFF00FF00u);
  c.setPixel(0, 0, 0xFF0000FFu);
  cache.blurred(a, 4, 4);
  cache.blurred(b, 4, 4);
  cache.blurred(a, 4, 4);  // a is now the most recently used: b goes when c comes
  cache.blurred(c, 4, 4);
  EXPECT_EQ(cache.size(), 2u);
  const auto misses = cache.misses();
  cache.blurred(a, 4, 4);
  cache.blurred(c, 4, 4);
  EXPECT_EQ(cache.misses(), misses);
  cache.blurred(b, 4, 4);
  EXPECT_EQ(cache.misses(), misses + 1);

  // Past the byte bound nothing is kept.
  BackdropBlurCache tiny(4, 100);
  tiny.blurred(a, 4, 4);
  EXPECT_EQ(tiny.size(), 0u);
  EXPECT_EQ(tiny.bytes(), 0u);
}

TEST(BackdropBlurCache, ACanvasBlursThroughTheCacheInUseWithTheSamePixels) {
  const auto paint = [](BackdropBlurCache* cache) {
    RenderTarget target({80, 60}, 2.0);
    Canvas& canvas = target.canvas();
    canvas.drawRect(Rect::fromLTWH(0, 0, 80, 60), Paint::fill(Color(0xFFF4F1EA)));
    canvas.drawCircle({30, 30}, 14, Paint::fill(Color(0xFFE0402A)));
    std::optional<BackdropBlurCache::Use> use;
    if (cache != nullptr) use.emplace(*cache);
    canvas.drawBackdropBlur(Rect::fromLTWH(10, 20, 60, 30), 5, 5);
    canvas.finish();
    return target.image().copy();
  };
  BackdropBlurCache cache;
  const QImage uncached = paint(nullptr);
  EXPECT_EQ(cache.misses(), 0u);
  EXPECT_TRUE(paint(&cache) == uncached);
  EXPECT_EQ(cache.misses(), 1u);
  EXPECT_TRUE(paint(&cache) == uncached);
  EXPECT_EQ(cache.hits(), 1u);
  EXPECT_EQ(BackdropBlurCache::active(), nullptr);
}

}  // namespace
}  // namespace korvel::toolkit::ui
