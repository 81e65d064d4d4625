/*
 * Strokes concentric circles round the centre of the canvas; the canvas size sets just that
 * centre, while radii and line widths follow the diameter passed in. paint() handles off and busy
 * with early returns, so the code after them is the on look. No state is kept between frames, so a
 * repaint depends on the painter's fields alone.
 */
#include "app/widgets/home/ring_art/halo_painter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/toolkit/ui/painting/canvas.h"
#include "platform/toolkit/ui/painting/shader.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr ui::Color kPaleBlue{0xFF99B4EE};
constexpr ui::Color kBusyBlue{0xFF6B8CF2};
constexpr ui::Color kGreen{0xFF3DDC84};

}  // namespace

// Only the fractional part of age counts, so callers may add offsets freely. For a diameter of
// 100, age 1.06 gives q = 0.06, radius 51.2 and opacity 0.45.
SpreadingRing haloSpreadingRing(double diameter, double age) {
  const double q = age - std::floor(age);
  // Fast in, slow out.
  const double envelope = q < 0.12 ? q / 0.12 : 1 - (q - 0.12) / 0.88;
  return {.radius = diameter * (1 + 0.4 * q) / 2, .opacity = 0.9 * std::clamp(envelope, 0.0, 1.0)};
}

double HaloPainter::baseWidth() const { return std::max(0.007 * diameter, 1.2); }

void HaloPainter::paint(ui::Canvas& canvas, ui::Size size) const {
  const ui::Offset centre{size.width / 2, size.height / 2};
  const double w = baseWidth();
  const auto ring = [&](double factor, ui::Color colour, double width) {
    canvas.drawCircle(centre, diameter * factor / 2, ui::Paint::stroke(colour, width));
  };
  if (phase == ConnectLabelPhase::off) {
    ring(1.04, kPaleBlue.withOpacity(0.13), w);
    ring(1.14, kPaleBlue.withOpacity(0.085), w);
    ring(1.25, kPaleBlue.withOpacity(0.05), w);
    return;
  }
  if (isBusyPhase(phase)) {
    for (int i = 0; i < 3; ++i) {
      const SpreadingRing spreading = haloSpreadingRing(diameter, i / 3.0 + progress);
      canvas.drawCircle(centre, spreading.radius, ui::Paint::stroke(kBusyBlue.withOpacity(spreading.opacity), 1.8 * w));
    }
    return;
  }
  // k runs 0, 1, 0 over one loop, so the breath joins up without a jump when progress wraps.
  const double k = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * progress);
  const double glowRadius = 0.68 * diameter;
  ui::Paint glow;
  // The first two colours are equal, so the glow stays flat up to 0.55 of its radius and fades to
  // nothing from there.
  glow.shader = ui::GradientShader::radial(
      centre, glowRadius,
      {.colors = {kGreen.withOpacity(0.06 + 0.26 * k), kGreen.withOpacity(0.06 + 0.26 * k), kGreen.withOpacity(0)},
       .stops = {0, 0.55, 1}});
  canvas.drawCircle(centre, glowRadius, glow);
  for (int i = 0; i < 3; ++i) {
    ring(1.04 + 0.1 * i + 0.07 * k * (i + 1), kGreen.withOpacity((0.75 - 0.2 * i) * (0.3 + 0.7 * k)), w);
  }
}

bool HaloPainter::shouldRepaint(const ui::CustomPainter& oldDelegate) const {
  const auto& old = static_cast<const HaloPainter&>(oldDelegate);
  return old.phase != phase || old.diameter != diameter || old.progress != progress;
}

}  // namespace korvel::app
