#include "platform/toolkit/ui/painting/canvas.h"
#include "platform/toolkit/ui/painting/tests/paint_test_support.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/painting/text/text_code_points.h"
#include "platform/toolkit/ui/painting/text/text_overflow.h"
#include "platform/toolkit/ui/painting/text/text_painter.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <string>

namespace korvel::toolkit::ui {
namespace {

constexpr Color kBackground(0xFF0A1220);

TextStyle style(double size, Color color, FontWeight weight = FontWeight::normal) {
  TextStyle s;
  s.fontFamily = "Raleway";
  s.fontSize = size;
  s.color = color;
  s.fontWeight = weight;
  return s;
}

// Whether any pixel of the logical rect differs from the background.
bool inked(const QImage& image, const Rect& logical, double dpr) {
  const QRect r = QRectF(logical.left * dpr, logical.top * dpr, logical.width() * dpr, logical.height() * dpr)
                      .toAlignedRect()
                      .intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      if (image.pixel(x, y) != kBackground.value()) return true;
    }
  }
  return false;
}

constexpr Offset kArcCenter(240, 400);
constexpr double kArcRadius = 120;

// Sets text letter by letter over the top of a circle, each code point its own run, upright
// towards the outside and centred on twelve o'clock.
void paintAlongArc(Canvas& canvas, const std::string& text, Offset center, double radius,
                   const std::shared_ptr<const FontRegistry>& registry) {
  TextStyle s = style(19, Color(0xFF3DDC84).withOpacity(0.92), FontWeight::bold);
  s.height = 1.0;
  std::vector<TextPainter> runs;
  double length = 0;
  for (const std::string& letter : splitCodePoints(text)) {
    TextPainter& run = runs.emplace_back(TextSpan{.text = letter, .style = s});
    run.setFontRegistry(registry);
    run.layout();
    length += run.width();
  }
  const double gap = 0.26 * 19;
  length += gap * double(runs.size() - 1);
  double u = -length / 2;
  for (const TextPainter& run : runs) {
    canvas.save();
    canvas.translate(center.dx, center.dy);
    canvas.rotate((u + run.width() / 2) / radius);
    canvas.translate(0, -radius);
    run.paint(canvas, Offset(-run.width() / 2, -run.height()));
    canvas.restore();
    u += run.width() + gap;
  }
}

// Paints a sample of everything the painter does into a PNG in the build tree, for people to
// look at, and checks that each piece left ink where its
// metrics say.
TEST(TextRender, PaintsLatinBoldEllipsisArabicAndShadowsWhereMeasured) {
  KORVEL_REQUIRE_RALEWAY();
  const auto registry = text_testing::testFontRegistry();
  const double dpr = 2.0;
  QImage image(int(480 * dpr), int(420 * dpr), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(kBackground.toQColor());

  auto make = [&](TextSpan span, TextDirection direction = TextDirection::ltr) {
    TextPainter p(std::move(span), direction);
    p.setFontRegistry(registry);
    return p;
  };

  TextPainter latin = make(TextSpan{.text = "Secure connection to Amsterdam", .style = style(20, Color(0xFFFFFFFF))});
  latin.layout(0, 440);
  TextPainter bold =
      make(TextSpan{.text = "CONNECTED", .style = style(28, Color(0xFF3DDC84), FontWeight::bold)});
  bold.layout(0, 440);
  TextPainter ellipsised = make(TextSpan{
      .text = "A very long server name that cannot fit on a single line", .style = style(16, Color(0xFFB4C4E4))});
  ellipsised.setEllipsis(kEllipsis);
  ellipsised.layout(0, 260);
  TextPainter arabic = make(TextSpan{.text = "\u0645\u062a\u0635\u0644 \u0628\u0627\u0644\u062e\u0627\u062f\u0645 VPN",
                                     .style = style(22, Color(0xFFFFB454))},
                            TextDirection::rtl);
  arabic.setTextAlign(TextAlign::start);
  arabic.layout(440, 440);
  TextStyle shadowed = style(24, Color(0xFFFFFFFF), FontWeight::w600);
  shadowed.shadows = std::vector<TextShadow>{{Color(0xFFFF2D55), Offset(3, 3), 4}};
  shadowed.decoration = TextDecoration::underline;
  TextPainter shadow = make(TextSpan{.text = "Shadow and underline", .style = shadowed});
  shadow.layout(0, 440);

  const Offset latinAt(20, 16), boldAt(20, 56), ellipsisAt(20, 110), arabicAt(20, 150), shadowAt(20, 210);
  {
    Canvas canvas(image);
    latin.paint(canvas, latinAt);
    bold.paint(canvas, boldAt);
    ellipsised.paint(canvas, ellipsisAt);
    arabic.paint(canvas, arabicAt);
    shadow.paint(canvas, shadowAt);
    paintAlongArc(canvas, "CONNECTED \U0001F600", kArcCenter, kArcRadius, registry);
    canvas.finish();
  }
  const QString path = QString::fromStdString((testing::testOutputDir() / "text_painter_sample.png").string());
  ASSERT_TRUE(image.save(path)) << path.toStdString();
  std::cout << "wrote " << path.toStdString() << "\n";

  for (auto [painter, at] : {std::pair{&latin, latinAt}, {&bold, boldAt}, {&ellipsised, ellipsisAt}, {&shadow, shadowAt}}) {
    EXPECT_TRUE(inked(image, Rect::fromOffsetSize(at, painter->size()), dpr));
    // Nothing to the right of a left-aligned painter's box.
    EXPECT_FALSE(inked(image, Rect::fromLTWH(at.dx + painter->width() + 8, at.dy, 20, painter->height()), dpr));
  }
  EXPECT_EQ(ellipsised.layoutText().substr(ellipsised.layoutText().size() - 3), kEllipsis);
  // The right-to-left line starts at the right: ink near the right edge, none at the left.
  const LineMetrics arabicLine = arabic.computeLineMetrics().at(0);
  EXPECT_TRUE(inked(image, Rect::fromLTWH(arabicAt.dx + 440 - 30, arabicAt.dy, 30, arabic.height()), dpr));
  EXPECT_FALSE(inked(image, Rect::fromLTWH(arabicAt.dx, arabicAt.dy, 440 - arabicLine.width - 4, arabic.height()), dpr));
  // The shadow's red shows below and right of the white glyphs.
  bool red = false;
  const QRect shadowBox = QRectF(shadowAt.dx * dpr, shadowAt.dy * dpr, (shadow.width() + 6) * dpr,
                                 (shadow.height() + 6) * dpr).toAlignedRect();
  for (int y = shadowBox.top(); y <= shadowBox.bottom() && !red; ++y) {
    for (int x = shadowBox.left(); x <= shadowBox.right() && !red; ++x) {
      const QColor c = image.pixelColor(x, y);
      red = c.red() > 120 && c.green() < 80 && c.blue() < 110;
    }
  }
  EXPECT_TRUE(red);
  // The arc's middle letters stand above the centre, its ends lower at both sides.
  EXPECT_TRUE(inked(image, Rect::fromCenter(kArcCenter + Offset(0, -kArcRadius - 10), 30, 20), dpr));
  EXPECT_TRUE(inked(image, Rect::fromLTRB(kArcCenter.dx - kArcRadius, kArcCenter.dy - kArcRadius + 20,
                                          kArcCenter.dx - 40, kArcCenter.dy), dpr));
  EXPECT_TRUE(inked(image, Rect::fromLTRB(kArcCenter.dx + 40, kArcCenter.dy - kArcRadius + 20,
                                          kArcCenter.dx + kArcRadius, kArcCenter.dy), dpr));
}

}  // namespace
}  // namespace korvel::toolkit::ui
