/*
 * Draws a glass ball and, when the level is above 0, two layers of waving liquid inside it.
 * liquidLevel() turns phase and loop value into a height, and two Wave values sharing that height
 * supply the filled shapes and the bright surface line. Clips nest: the ball holds everything
 * after the outer glow, and the front wave holds the sheen and bubbles. The canvas is taken as
 * square, with its width used for the depth too.
 */
#include "app/widgets/home/ring_art/liquid_painter.h"

#include <algorithm>
#include <cmath>

#include "app/widgets/home/ring_art/art_easing.h"
#include "app/widgets/home/ring_art/art_paints.h"
#include "platform/toolkit/ui/painting/canvas.h"
#include "platform/toolkit/ui/painting/path.h"
#include "platform/toolkit/ui/painting/shader.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

using namespace art;

constexpr ui::Color kNavy{0xFF1B3592};

// The liquid's surface for one frame: two sine waves over the width.
struct Wave {
  double width = 0;
  double surface = 0;
  double phase = 0;
  double amplitude = 0;
  double offset = 0;

  // Smaller results are higher on the canvas. As phase grows, the long wave moves left and the
  // short one right, so the surface changes shape instead of merely sliding. Together they stray
  // at most 1.35 times the amplitude from surface + offset.
  double at(double x) const {
    return surface + offset + amplitude * std::sin(2 * kPi * (1.35 * x / width + phase)) +
           0.35 * amplitude * std::sin(2 * kPi * (2.9 * x / width - 1.3 * phase));
  }
  ui::Path body() const {
    ui::Path path;
    path.moveTo(0, width);
    // Points are 3 units apart: a width of 200 ends at x = 198, and the next line runs to the
    // corner (200, 200).
    for (double x = 0; x <= width; x += 3) path.lineTo(x, at(x));
    path.lineTo(width, width);
    path.close();
    return path;
  }
  ui::Path line() const {
    ui::Path path;
    path.moveTo(0, at(0));
    // Uses the same sample points as body(), so the line lies exactly on the filled edge.
    for (double x = 3; x <= width; x += 3) path.lineTo(x, at(x));
    return path;
  }
};

}  // namespace

// Busy levels start at 0.07 and reach 0.93 where artSmooth gives 1, close to the 0.95 of on. The 0
// for off makes paint() skip the liquid.
double liquidLevel(ConnectLabelPhase phase, double t) {
  if (phase == ConnectLabelPhase::on) return 0.95;
  if (isBusyPhase(phase)) return 0.07 + 0.86 * artSmooth(t);
  return 0;
}

void LiquidPainter::paint(ui::Canvas& canvas, ui::Size size) const {
  const double D = size.width;
  const double R = D / 2;
  if (R <= 0) return;
  const ui::Offset centre{R, R};
  const bool on = phase == ConnectLabelPhase::on;
  const bool busy = isBusyPhase(phase);
  const double t = progress;

  // Drawn before the clip, so that the blur can spill outside the ball.
  if (on) canvas.drawCircle(centre, 0.97 * R, blurred(ui::Paint::stroke(kGreen.withOpacity(0.55), 0.06 * R), 0.1 * R));
  canvas.save();
  canvas.clipPath(ui::Path::fromCircle(centre, R));
  ui::Paint glass = ui::Paint::stroke(kWhite.withOpacity(on ? 0.16 : 0.08), 0.05 * R);
  glass.strokeCap = ui::StrokeCap::round;
  canvas.drawArc(ui::Rect::fromCircle(centre, 0.8 * R), 1.05 * kPi, 0.42 * kPi, false, glass);

  const double level = liquidLevel(phase, t);
  if (level > 0) {
    const double y0 = (1 - level) * D;
    const double amplitude = busy ? 0.075 * R : 0.028 * R;
    const double m = busy ? 2 * t : t;
    // The back wave is taller, shifted and set 0.035 R higher, so it shows behind the front one.
    const Wave back{.width = D, .surface = y0, .phase = 0.4 + m, .amplitude = 1.2 * amplitude, .offset = -0.035 * R};
    const Wave front{.width = D, .surface = y0, .phase = m, .amplitude = amplitude};
    ui::Paint backPaint;
    backPaint.shader =
        ui::GradientShader::linear({0, y0}, {0, D}, {.colors = {kGridBlue.withOpacity(0.55), kDeepBlue.withOpacity(0.5)}});
    canvas.drawPath(back.body(), backPaint);
    const ui::Path frontBody = front.body();
    ui::Paint frontPaint;
    frontPaint.shader = ui::GradientShader::linear(
        {0, y0}, {0, D}, {.colors = {kCyan.withOpacity(0.95), kDeepBlue, kNavy}, .stops = {0, 0.45, 1}});
    canvas.drawPath(frontBody, frontPaint);

    canvas.save();
    canvas.clipPath(frontBody);
    // Each loop slides a diagonal band of light from left to right.
    const double sweep = (t - std::floor(t)) * 2.2 * D;
    ui::Paint sheen;
    sheen.shader = ui::GradientShader::linear(
        {-0.6 * D + sweep, 0}, {-0.1 * D + sweep, R},
        {.colors = {kWhite.withOpacity(0), kWhite.withOpacity(on ? 0.22 : 0.14), kWhite.withOpacity(0)},
         .stops = {0, 0.5, 1}});
    canvas.drawRect(ui::Rect::fromLTRB(0, 0, D, D), sheen);
    for (int i = 0; i < 8; ++i) {
      const double rise = (0.6 + 0.07 * i) * t + 0.29 * i;
      const double q = rise - std::floor(rise);
      // Bubbles rise from the bottom to the mean surface: with D = 200 and y0 = 10, q = 0.5 is at
      // y = 105.
      const ui::Offset bubble{R + 0.62 * R * std::sin(2.1 * i), D - q * (D - y0)};
      const double r = (0.018 + 0.01 * (i % 3)) * R;
      canvas.drawCircle(bubble, r,
                        ui::Paint::stroke(kWhite.withOpacity(std::max(0.0, 0.55 * std::sin(kPi * q))), std::max(0.3 * r, 1.0)));
    }
    // Ends the front wave's clip first, or the surface strokes would lose their upper half.
    canvas.restore();
    const ui::Path surface = front.line();
    canvas.drawPath(surface, blurred(ui::Paint::stroke(kCyan.withOpacity(0.6), 0.07 * R), 0.04 * R));
    canvas.drawPath(surface, ui::Paint::stroke(kWhite.withOpacity(0.75), std::max(0.018 * R, 1.2)));
  }
  canvas.restore();
}

bool LiquidPainter::shouldRepaint(const ui::CustomPainter& oldDelegate) const {
  const auto& old = static_cast<const LiquidPainter&>(oldDelegate);
  return old.phase != phase || old.progress != progress;
}

}  // namespace korvel::app
