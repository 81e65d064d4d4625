// The layer image pool: what it answers again, what it must not keep, and that a canvas
// drawing through it gives back every offscreen image it took and draws the same pixels.

#include "platform/toolkit/ui/painting/offscreen/layer_image_pool.h"

#include "platform/toolkit/ui/painting/canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace korvel::toolkit::ui {
namespace {

constexpr QImage::Format kPremultiplied = QImage::Format_ARGB32_Premultiplied;

TEST(LayerImagePoolTest, AnswersAFreeBufferTheImageFitsOfTheSameFormat) {
  struct Case {
    std::string name;
    QSize size;
    QImage::Format format;
    double ratio;
    bool reused;
  };
  const Case cases[] = {
      {"the same size, format and ratio", {64, 32}, kPremultiplied, 2.0, true},
      {"smaller", {50, 20}, kPremultiplied, 2.0, true},
      {"another ratio", {64, 32}, kPremultiplied, 1.0, true},
      {"wider than the buffer", {LayerImagePool::kGranularity * 2 + 1, 32}, kPremultiplied, 2.0, false},
      {"taller than the buffer", {64, LayerImagePool::kGranularity + 1}, kPremultiplied, 2.0, false},
      {"another format", {64, 32}, QImage::Format_ARGB32, 2.0, false},
  };
  for (const Case& c : cases) {
    LayerImagePool pool;
    QImage first = pool.take({64, 32}, kPremultiplied, 2.0);
    first.fill(Qt::red);
    const uchar* firstPixels = first.constBits();
    pool.giveBack(std::move(first));

    const QImage second = pool.take(c.size, c.format, c.ratio);
    EXPECT_EQ(pool.reuses(), c.reused ? 1u : 0u) << c.name;
    EXPECT_EQ(pool.allocations(), c.reused ? 1u : 2u) << c.name;
    EXPECT_EQ(second.constBits() == firstPixels, c.reused) << c.name;
    EXPECT_EQ(second.size(), c.size) << c.name;
    EXPECT_EQ(second.format(), c.format) << c.name;
    EXPECT_EQ(second.devicePixelRatio(), c.ratio) << c.name;
    // Whatever it was, it comes back clear, as a new image would.
    EXPECT_EQ(second.pixel(3, 3), 0u) << c.name;
    EXPECT_EQ(second.pixel(second.width() - 1, second.height() - 1), 0u) << c.name;
  }
}

TEST(LayerImagePoolTest, ABufferStillReadElsewhereIsNotWrittenAgainAndTheBoundsHold) {
  LayerImagePool pool(2, 64 * 64 * 4 * 2);
  // A copy elsewhere (a cache) still reads these pixels: writing them again would change it.
  QImage shared = pool.take({64, 64}, kPremultiplied, 1.0);
  shared.fill(Qt::blue);
  const QImage copy = shared;
  pool.giveBack(std::move(shared));
  const QImage next = pool.take({64, 64}, kPremultiplied, 1.0);
  EXPECT_EQ(pool.allocations(), 2u);
  EXPECT_EQ(next.pixel(0, 0), 0u);
  EXPECT_EQ(copy.pixel(0, 0), QColor(Qt::blue).rgba());
  EXPECT_EQ(copy.pixel(63, 63), QColor(Qt::blue).rgba());

  // Two buffers are in use and the bound is two: a third image is made on its own, and
  // so is one over the bound of bytes.
  const QImage third = pool.take({16, 16}, kPremultiplied, 1.0);
  EXPECT_EQ(pool.size(), 2u);
  EXPECT_EQ(third.size(), QSize(16, 16));
  EXPECT_EQ(third.pixel(15, 15), 0u);
  const QImage huge = pool.take({400, 400}, kPremultiplied, 1.0);
  EXPECT_EQ(huge.size(), QSize(400, 400));
  EXPECT_FALSE(pool.holds({400, 400}, kPremultiplied));
  EXPECT_LE(pool.bytes(), std::size_t(64 * 64 * 4 * 2));

  pool.clear();
  EXPECT_EQ(pool.size(), 0u);
  EXPECT_EQ(pool.bytes(), 0u);
  // What was taken before the clear still reads its own pixels.
  EXPECT_EQ(copy.pixel(10, 10), QColor(Qt::blue).rgba());
}

// What a canvas draws through offscreen images: each drawn twice through one pool must take
// nothing new the second time, and draw what a canvas without a pool draws.
class CanvasThroughPoolTest : public ::testing::TestWithParam<double> {
 protected:
  QImage draw(const std::function<void(Canvas&)>& paint) {
    QImage target(int(120 * GetParam()), int(90 * GetParam()), kPremultiplied);
    target.setDevicePixelRatio(GetParam());
    target.fill(QColor(0xF4, 0xF1, 0xEA));
    Canvas canvas(target);
    paint(canvas);
    canvas.finish();
    return target;
  }
};

TEST_P(CanvasThroughPoolTest, EveryOffscreenImageIsGivenBackAndTheSecondFrameTakesNoNewOne) {
  struct Case {
    std::string name;
    std::function<void(Canvas&)> paint;
  };
  const Paint red = Paint::fill(Color(0xFFE0402A));
  const Case cases[] = {
      {"a save layer with opacity",
       [&](Canvas& c) {
         c.saveLayer(Rect::fromLTWH(10, 10, 80, 60), Paint::fill(Color(0x80000000)));
         c.drawCircle({50, 40}, 25, red);
         c.restore();
       }},
      {"an anti-aliased rounded clip",
       [&](Canvas& c) {
         c.save();
         c.clipRRect(RRect::fromRectAndRadius(Rect::fromLTWH(5.5, 5.5, 90, 60), Radius::circular(12)));
         c.drawRect(Rect::fromLTWH(0, 0, 120, 90), red);
         c.restore();
       }},
      {"a mask blur that keeps the shape",
       [&](Canvas& c) {
         Paint glow = red;
         glow.maskFilter = MaskFilter::blur(BlurStyle::solid, 4);
         c.drawCircle({60, 45}, 20, glow);
       }},
      {"a backdrop blur through a rounded shape",
       [&](Canvas& c) {
         c.drawRect(Rect::fromLTWH(0, 0, 60, 90), red);
         c.drawBackdropBlur(RRect::fromRectAndRadius(Rect::fromLTWH(20, 20, 70, 40), Radius::circular(8)), 6, 6);
       }},
      {"layers inside layers",
       [&](Canvas& c) {
         c.saveLayer(std::nullopt, Paint::fill(Color(0xC0000000)));
         c.save();
         c.clipPath(Path::fromRRect(RRect::fromRectAndRadius(Rect::fromLTWH(8, 8, 100, 70), Radius::circular(20))));
         c.drawRect(Rect::fromLTWH(0, 0, 120, 90), red);
         c.drawBackdropBlur(Rect::fromLTWH(30, 30, 40, 30), 3, 3);
         c.restore();
         c.restore();
       }},
  };
  for (const Case& c : cases) {
    const QImage unpooled = draw(c.paint);
    LayerImagePool pool;
    LayerImagePool::Use use(pool);
    const QImage first = draw(c.paint);
    const auto made = pool.allocations();
    EXPECT_GT(made, 0u) << c.name;
    const QImage second = draw(c.paint);
    EXPECT_EQ(pool.allocations(), made) << c.name;
    EXPECT_GT(pool.reuses(), 0u) << c.name;
    EXPECT_EQ(first, unpooled) << c.name;
    EXPECT_EQ(second, unpooled) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Ratios, CanvasThroughPoolTest, ::testing::Values(1.0, 2.0));

}  // namespace
}  // namespace korvel::toolkit::ui
