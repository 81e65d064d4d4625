// Paints a sample of the effects the app's status art uses (a gradient ring with a blurred
// glow, a radial disc, a dashed frame, a frosted bar) and writes it as a PNG under the build
// tree for people to look at.
#include "platform/toolkit/ui/painting/decoration/box_decoration_painter.h"
#include "platform/toolkit/ui/painting/canvas.h"
#include "platform/toolkit/ui/painting/path_metrics.h"
#include "platform/toolkit/ui/painting/render_target.h"
#include "platform/toolkit/ui/painting/shader.h"
#include "platform/toolkit/ui/painting/tests/paint_test_support.h"

#include <gtest/gtest.h>

#include <numbers>

namespace korvel::toolkit::ui {
namespace {

constexpr Color kGreen(0xFF3DDC84);
constexpr Color kCyan(0xFF6FE3F0);
constexpr Color kBlue(0xFF4265E8);
constexpr Color kPage(0xFF0A1220);

void paintSample(Canvas& c, Size size) {
  c.drawColor(kPage);
  // Diagonal light stripes, so the frosted bar has something to blur.
  for (double x = -size.height; x < size.width; x += 16) {
    Paint stripe = Paint::stroke(Color(0x33FFFFFF), 5);
    c.drawLine({x, size.height}, {x + size.height, 0}, stripe);
  }
  const Offset center(size.width / 2, 130);
  const double radius = 80;
  const GradientStops ringColors{{kGreen, kCyan, kBlue, kGreen}, {}};

  // Glow: the ring widened and blurred, at low opacity.
  Paint glow;
  glow.style = PaintingStyle::stroke;
  glow.strokeWidth = 26;
  glow.shader = GradientShader::sweep(center, ringColors);
  glow.color = Color(0x99000000);
  glow.maskFilter = MaskFilter::blur(BlurStyle::normal, 12);
  c.drawCircle(center, radius, glow);

  // Inner disc: a radial gradient lit from the top left.
  Paint disc;
  disc.shader = GradientShader::radial(center + Offset(-0.3 * 64, -0.35 * 64), 1.5 * 64,
                                       {{Color(0xFF1E3A78), Color(0xFF0A1428)}, {}});
  c.drawCircle(center, 64, disc);

  // The ring itself, with round caps on a not-quite-closed arc.
  Paint ring;
  ring.style = PaintingStyle::stroke;
  ring.strokeWidth = 12;
  ring.strokeCap = StrokeCap::round;
  ring.shader = GradientShader::sweep(center, ringColors);
  c.drawArc(Rect::fromCircle(center, radius), -std::numbers::pi / 2 + 0.15, 2 * std::numbers::pi - 0.3, false, ring);

  // A dot on the ring at twelve o'clock with its own glow.
  Paint dotGlow = Paint::fill(kGreen.withOpacity(0.6));
  dotGlow.maskFilter = MaskFilter::blur(BlurStyle::normal, 6);
  c.drawCircle(center + Offset(0, -radius), 14, dotGlow);
  c.drawCircle(center + Offset(0, -radius), 6.5, Paint::fill(Color(0xFFFFFFFF)));

  // A dashed rounded frame around everything (dash 6, gap 4).
  const Path frame = Path::fromRRect(
      RRect::fromRectAndRadius(Rect::fromLTWH(12, 12, size.width - 24, 250), Radius::circular(14)));
  c.drawPath(dashPath(frame, {6, 4}), Paint::stroke(kBlue.withOpacity(0.7), 1.5));

  // A frosted bar: blur what is under it, then tint it, with a soft shadow below.
  const RRect bar = RRect::fromRectAndRadius(Rect::fromLTWH(24, 280, size.width - 48, 56), Radius::circular(18));
  BoxDecoration shadow;
  shadow.borderRadius = BorderRadius::circular(18);
  shadow.boxShadow = {{.color = Color(0x80000000), .offset = {0, 6}, .blurRadius = 16}};
  BoxDecorationPainter(shadow).paint(c, bar.rect, TextDirection::ltr);
  c.drawBackdropBlur(bar, 6, 6);
  c.drawRRect(bar, Paint::fill(Color(0x3314213D)));
  c.drawRRect(bar, Paint::stroke(Color(0x40FFFFFF), 1));
}

TEST(SampleRenderTest, RingWithGlowWritesAPng) {
  const Size size(300, 360);
  RenderTarget target(size, 2.0);
  paintSample(target.canvas(), size);
  const Offset center(150, 130);
  // The ring at three o'clock is opaque; between ring and disc the glow shows but fainter.
  EXPECT_EQ(target.pixel(center + Offset(80, 0)).alpha(), 255);
  EXPECT_NE(target.pixel(center + Offset(100, 0)), kPage) << "the glow reaches past the ring";
  EXPECT_EQ(target.pixel(center + Offset(0, -80)), Color(0xFFFFFFFF)) << "the dot at twelve o'clock";
  const auto file = testing::testOutputDir() / "ring_glow.png";
  ASSERT_TRUE(target.savePng(file)) << file;
  std::cout << "sample written to " << file.string() << "\n";
}

}  // namespace
}  // namespace korvel::toolkit::ui
