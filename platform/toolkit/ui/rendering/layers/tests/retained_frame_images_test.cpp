// The retained frame's offscreen images: a steady animation under an opacity layer, a
// rounded clip, a backdrop blur and a glowing painter takes no new image once its blur cache
// is full, draws what a whole repaint draws, and a resize drops the images of the old size.

#include <gtest/gtest.h>

#include <QImage>

#include <memory>

#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/ui/backend/tests/backend_test_support.h"
#include "platform/toolkit/ui/rendering/layers/retained_frame.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/effects/backdrop_filter.h"
#include "platform/toolkit/ui/widgets/effects/clips.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"

namespace korvel::toolkit::ui {
namespace {

// A glowing dot whose colour turns on every tick (its bounds stay put, as a ring's do).
class GlowPainter final : public CustomPainter {
 public:
  GlowPainter(std::shared_ptr<async::ChangeNotifier> ticks, std::shared_ptr<int> phase)
      : CustomPainter(RepaintSource::of(ticks)), _phase(std::move(phase)) {}
  void paint(Canvas& canvas, Size size) const override {
    Paint glow = Paint::fill(Color(0xFF000000u | (0x1F3F5Fu * unsigned(*_phase + 1))));
    glow.maskFilter = MaskFilter::blur(BlurStyle::solid, 5);
    canvas.drawCircle(Offset(size.width / 2, size.height / 2), 30, glow);
  }
  bool shouldRepaint(const CustomPainter&) const override { return false; }

 private:
  std::shared_ptr<int> _phase;
};

// Pixels that differ between two frames (sizes must match).
int differingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  }
  return count;
}

class RetainedFrameImagesTest : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override { backend_testing::ensureGui(); }

  WidgetTester tester{WidgetTesterOptions{.size = {400, 300}, .devicePixelRatio = GetParam(), .retainFrames = true}};
  std::shared_ptr<async::ChangeNotifier> ticks = std::make_shared<async::ChangeNotifier>();
  std::shared_ptr<int> phase = std::make_shared<int>(0);

  // The whole page under a translucent layer, a rounded card with a frosted strip and the
  // glowing painter on it.
  WidgetPtr page() {
    WidgetPtr card = ClipRRect::create(
        {.borderRadius = BorderRadius::all(Radius::circular(18)),
         .child = Stack::create(
             {.children = {ColoredBox::create({.color = Color(0xFF2A70E0), .child = SizedBox::expand({})}),
                           Positioned::create({.left = 0, .top = 0, .width = 220, .height = 160,
                                               .child = CustomPaint::create(
                                                   {.painter = std::make_shared<GlowPainter>(ticks, phase)})}),
                           Positioned::create({.left = 0, .top = 70, .width = 220, .height = 40,
                                               .child = BackdropFilter::create(
                                                   {.sigmaX = 6, .sigmaY = 6,
                                                    .child = ColoredBox::create({.color = Color(0x40FFFFFF)})})})}})});
    return Opacity::create(
        {.opacity = 0.8,
         .child = Stack::create({.children = {ColoredBox::create({.color = Color(0xFFF4F1EA), .child = SizedBox::expand({})}),
                                              Positioned::create({.left = 30.5, .top = 40.5, .width = 220, .height = 160,
                                                                  .child = card})}})});
  }
  const LayerImagePool& images() { return tester.view().retainedFrame().layerImages(); }
  void tick() {
    *phase += 1;
    ticks->notifyListeners();
    tester.pump();
  }
};

TEST_P(RetainedFrameImagesTest, ASteadyAnimationTakesNoNewImageOnceTheBlurCacheIsFull) {
  tester.pumpWidget(page());
  // The glow lies under the frosted strip: each tick is a backdrop blurred anew, kept by the
  // blur cache until it is full; from then on what it drops feeds the next blur.
  for (std::size_t i = 0; i < BackdropBlurCache::kDefaultMaxEntries; ++i) tick();
  ASSERT_EQ(tester.view().retainedFrame().backdropBlurs().size(), BackdropBlurCache::kDefaultMaxEntries);
  const auto made = images().allocations();
  const auto reused = images().reuses();
  EXPECT_GT(made, 0u);
  for (int i = 0; i < 4; ++i) {
    tick();
    EXPECT_EQ(images().allocations(), made) << "frame " << i;
    EXPECT_EQ(differingPixels(tester.view().frame(), tester.paintWhole()), 0) << "frame " << i;
  }
  EXPECT_GT(images().reuses(), reused);
}

TEST_P(RetainedFrameImagesTest, AResizeDropsTheImagesOfTheOldSize) {
  tester.pumpWidget(page());
  tick();
  const double dpr = GetParam();
  // The opacity layer covers the whole view; nothing after the resize is that wide.
  const QSize oldLayer(int(400 * dpr), int(300 * dpr));
  ASSERT_TRUE(images().holds(oldLayer, QImage::Format_ARGB32_Premultiplied));

  MediaQueryData data = tester.view().mediaQueryData();
  data.size = Size(360, 300);
  tester.view().setMediaQueryData(std::move(data));
  tester.pump();
  EXPECT_FALSE(images().holds(oldLayer, QImage::Format_ARGB32_Premultiplied));
  EXPECT_TRUE(images().holds(QSize(int(360 * dpr), int(300 * dpr)), QImage::Format_ARGB32_Premultiplied));

  // And the new size settles as the old one did.
  for (std::size_t i = 0; i < BackdropBlurCache::kDefaultMaxEntries; ++i) tick();
  const auto made = images().allocations();
  tick();
  EXPECT_EQ(images().allocations(), made);
  EXPECT_EQ(differingPixels(tester.view().frame(), tester.paintWhole()), 0);
}

INSTANTIATE_TEST_SUITE_P(Ratios, RetainedFrameImagesTest, ::testing::Values(1.0, 2.0));

}  // namespace
}  // namespace korvel::toolkit::ui
