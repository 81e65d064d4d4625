// RenderParagraph: overflow handling when the text is wider than its box: clipped at the
// edge, faded out towards it, or drawn past it.

#include "platform/toolkit/ui/rendering/text/render_paragraph.h"

#include <gmock/gmock.h>

#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/rendering/tests/layout_test_support.h"

namespace korvel::toolkit::ui {
namespace {

// The darkest red channel in columns [x0, x1).
int darkest(const QImage& image, int x0, int x1) {
  int best = 255;
  for (int x = x0; x < x1; ++x) {
    for (int y = 0; y < image.height(); ++y) best = std::min(best, qRed(image.pixel(x, y)));
  }
  return best;
}

QImage paintOverflowing(TextOverflow overflow) {
  auto p = std::make_shared<RenderParagraph>(
      TextSpan{.text = "MMMMMMMMMMMMMMMMMMMMMMMMMMMM", .style = TextStyle{.color = Color(0xFF000000), .fontSize = 20}},
      ParagraphSettings{.softWrap = false, .overflow = overflow}, text_testing::testFontRegistry());
  p->layout(BoxConstraints{100, 100, 0, 100}, true);
  EXPECT_TRUE(p->hasVisualOverflow());
  return layout_testing::paintToImage(*p, {200, p->size().height});
}

TEST(RenderParagraphTest, OverflowIsClippedFadedOrVisible) {
  const QImage clip = paintOverflowing(TextOverflow::clip);
  EXPECT_LT(darkest(clip, 80, 100), 60) << "solid up to the edge";
  EXPECT_EQ(darkest(clip, 101, 200), 255) << "nothing past it";

  const QImage fade = paintOverflowing(TextOverflow::fade);
  EXPECT_LT(darkest(fade, 10, 60), 60);
  EXPECT_GT(darkest(fade, 97, 100), 200) << "faded out at the edge";
  EXPECT_EQ(darkest(fade, 101, 200), 255);

  const QImage visible = paintOverflowing(TextOverflow::visible);
  EXPECT_LT(darkest(visible, 120, 200), 60);
}

}  // namespace
}  // namespace korvel::toolkit::ui
