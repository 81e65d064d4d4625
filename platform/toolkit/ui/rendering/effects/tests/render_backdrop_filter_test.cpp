// RenderBackdropFilter: the blur changes what is under the filter inside the enclosing
// clip, and nothing else.

#include "platform/toolkit/ui/rendering/effects/render_backdrop_filter.h"

#include <gmock/gmock.h>

#include "platform/toolkit/ui/rendering/effects/render_clip.h"
#include "platform/toolkit/ui/rendering/effects/render_custom_paint.h"
#include "platform/toolkit/ui/rendering/layout/multi_child/render_stack.h"
#include "platform/toolkit/ui/rendering/tests/layout_test_support.h"

namespace korvel::toolkit::ui {
namespace {

// Black and white stripes two pixels wide: a blur turns them grey.
class StripesPainter final : public CustomPainter {
 public:
  void paint(Canvas& canvas, Size size) const override {
    canvas.drawRect(Rect::fromOffsetSize({}, size), Paint::fill(Color(0xFFFFFFFF)));
    for (double x = 0; x < size.width; x += 4) {
      canvas.drawRect(Rect::fromLTWH(x, 0, 2, size.height), Paint::fill(Color(0xFF000000)));
    }
  }
  bool shouldRepaint(const CustomPainter&) const override { return false; }
};

// Stripes over 100x100 and, when `withFilter`, an oval-clipped blur over 20..60.
QImage render(bool withFilter, bool enabled = true) {
  auto stack = std::make_shared<RenderStack>();
  stack->add(std::make_shared<RenderCustomPaint>(std::make_shared<StripesPainter>(), nullptr, Size(100, 100)));
  if (withFilter) {
    auto clip = std::make_shared<RenderClipOval>();
    auto filter = std::make_shared<RenderBackdropFilter>(4, 4, enabled);
    clip->setChild(filter);
    stack->add(clip);
    auto* data = clip->parentDataAs<StackParentData>();
    data->left = 20;
    data->top = 20;
    data->width = 40;
    data->height = 40;
  }
  stack->layout(BoxConstraints::loose({100, 100}), true);
  return layout_testing::paintToImage(*stack, {100, 100});
}

TEST(BackdropFilterTest, BlursOnlyInsideTheClip) {
  const QImage plain = render(false);
  const QImage blurred = render(true);
  int changedOutside = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      const double dx = x + 0.5 - 40;
      const double dy = y + 0.5 - 40;
      // Leave the anti-aliased rim out of the count.
      if (dx * dx + dy * dy <= 21.0 * 21.0) continue;
      if (plain.pixel(x, y) != blurred.pixel(x, y)) ++changedOutside;
    }
  }
  EXPECT_EQ(changedOutside, 0);
  // Inside, the stripes became grey.
  for (Offset p : {Offset(40, 40), Offset(30, 45), Offset(50, 35)}) {
    const Color c = layout_testing::pixel(blurred, int(p.dx), int(p.dy));
    EXPECT_GT(c.red(), 60) << p;
    EXPECT_LT(c.red(), 200) << p;
  }
  // A corner of the filter's box outside the oval is untouched.
  EXPECT_EQ(blurred.pixel(21, 21), plain.pixel(21, 21));
}

TEST(BackdropFilterTest, DisabledPaintsOnlyTheChild) { EXPECT_EQ(render(true, false), render(false)); }

}  // namespace
}  // namespace korvel::toolkit::ui
