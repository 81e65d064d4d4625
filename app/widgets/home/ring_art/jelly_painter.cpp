/*
 * Draws one frame of a jellyfish from the phase and the loop value, back to front: glow and
 * bubbles, tentacles, bell, shine, eyes. paint() asks jellyBell() for the pose once and moves the
 * canvas to it, so tentacles, bell and face shift and tilt as one. All lengths are fractions of
 * half the canvas width, so the art scales with its box. Nothing is stored between frames.
 */
#include "app/widgets/home/ring_art/jelly_painter.h"

#include <algorithm>
#include <cmath>

#include "app/widgets/home/ring_art/art_paints.h"
#include "platform/toolkit/ui/painting/canvas.h"
#include "platform/toolkit/ui/painting/path.h"
#include "platform/toolkit/ui/painting/shader.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

using namespace art;

constexpr ui::Color kMint{0xFF8FF1E4};
constexpr ui::Color kInk{0xFF0E192D};
constexpr ui::Color kSlate{0xFF6D82AD};
constexpr ui::Color kDusk{0xFF3B4C73};
constexpr ui::Color kBellSlate{0xFF5E73A0};
constexpr ui::Color kBellDusk{0xFF2D3D63};

// Gives 0 at t = 0, 1 at t = 0.5 and 0 again at t = 1, so a pulse closes smoothly over a loop.
double pulseOf(double t) { return 0.5 - 0.5 * std::cos(2 * kPi * t); }

ui::Paint roundStroke(ui::Color colour, double width) {
  ui::Paint paint = ui::Paint::stroke(colour, width);
  paint.strokeCap = ui::StrokeCap::round;
  paint.strokeJoin = ui::StrokeJoin::round;
  return paint;
}

ui::Paint verticalGradient(double top, double bottom, std::vector<ui::Color> colours) {
  ui::Paint paint;
  paint.shader = ui::GradientShader::linear({0, top}, {0, bottom}, {.colors = std::move(colours)});
  return paint;
}

}  // namespace

// A higher pulse makes the bell narrower, taller and, when busy, higher up, since a negative drop
// lifts it. Busy at t = 0 gives half-width 0.544, height 0.36 and drop 0.02; at t = 0.5 it gives
// 0.46, 0.477 and -0.14. Off ignores t.
JellyBell jellyBell(ConnectLabelPhase phase, double t) {
  const bool busy = isBusyPhase(phase);
  if (phase == ConnectLabelPhase::off) return {.halfWidth = 0.5, .height = 0.3, .drop = 0.3, .tilt = 0};
  const double k = pulseOf(t);
  return {.halfWidth = 0.46 + 0.06 * (1 - k) * (busy ? 1.4 : 0.8),
          .height = 0.36 + 0.09 * k * (busy ? 1.3 : 0.7),
          .drop = busy ? 0.02 - 0.16 * k : 0.03 * std::sin(2 * kPi * t) - 0.06,
          .tilt = busy ? 0.07 * std::sin(2 * kPi * t) : 0};
}

void JellyPainter::paint(ui::Canvas& canvas, ui::Size size) const {
  const double R = size.width / 2;
  if (R <= 0) return;
  const bool on = phase == ConnectLabelPhase::on;
  const bool busy = isBusyPhase(phase);
  const bool idle = !on && !busy;
  const double t = progress;

  canvas.save();
  // The clip comes before the zoom, so its circle is measured in unscaled canvas units. The three
  // transforms after it enlarge the art 1.32 times about the point (R, 1.1 R), which lands on the
  // centre of the canvas.
  canvas.clipPath(ui::Path::fromCircle({R, R}, 0.99 * R));
  canvas.translate(R, R);
  canvas.scale(1.32);
  canvas.translate(-R, -1.1 * R);

  if (!idle) {
    const ui::Color glowColour = on ? kGreen.withOpacity(0.34) : kDeepBlue.withOpacity(0.22);
    ui::Paint glow;
    glow.shader = ui::GradientShader::radial({R, 0.88 * R}, 0.95 * R,
                                             {.colors = {glowColour, glowColour.withOpacity(0)}});
    canvas.drawCircle({R, 0.88 * R}, 0.95 * R, glow);
    const int bubbles = on ? 9 : 6;
    for (int i = 0; i < bubbles; ++i) {
      // i sets both the speed and the starting height, so the bubbles do not rise in step. q = 0
      // puts a bubble at 2.05 R, below the circle, and q near 1 at about -0.1 R, above it; the
      // sine in strength fades it out at both ends, which hides the jump back down.
      const double rise = (busy ? 1.6 : 0.8) * t * (0.7 + 0.08 * i) + 0.371 * i;
      const double q = rise - std::floor(rise);
      const ui::Offset centre{R + R * (0.62 * std::sin(2.399 * i) + 0.06 * std::sin(2 * kPi * (0.3 * i + 2 * t))),
                              R + R * (1.05 - 2.15 * q)};
      const double r = (0.022 + 0.011 * (i % 3)) * R;
      const double strength = std::clamp(std::sin(kPi * q), 0.0, 1.0);
      canvas.drawCircle(centre, r, ui::Paint::fill(kWhite.withOpacity(0.1 * strength)));
      canvas.drawCircle(centre, r,
                        ui::Paint::stroke((on ? kCyan : kGridBlue).withOpacity(0.7 * strength), std::max(0.28 * r, 1.0)));
    }
  }

  const JellyBell bell = jellyBell(phase, t);
  // From here the origin is the middle of the bell's lower edge and up is negative, which is why H
  // is negative. The tilt turns about that point.
  canvas.save();
  canvas.translate(R, R + (bell.drop - 0.04) * R);
  canvas.rotate(bell.tilt);
  const double G = bell.halfWidth * R;
  const double H = -bell.height * R;

  for (int i = 0; i < 6; ++i) {
    // The six roots run from -0.78 to 0.78 of the bell's half-width, evenly spaced.
    const double root = (-0.78 + 0.312 * i) * bell.halfWidth;
    const double length = idle ? 0.5 + 0.05 * std::sin(1.9 * i) : 0.62 + 0.1 * std::sin(1.9 * i + 0.5);
    const double amplitude = idle ? 0.012 : busy ? 0.095 : 0.055;
    const double travel = busy ? 2 : 1;
    ui::Path tentacle;
    for (int j = 0; j <= 22; ++j) {
      const double w = j / 22.0;
      // w is 0 at the root and 1 at the tip. The power term is 0 at the root, so the tentacle
      // stays attached there and swings most at its tip. Subtracting travel * t sends the wave
      // downwards; travel must stay a whole number, or the tentacles would jump when the loop
      // restarts.
      const double x =
          R * ((1 - 0.18 * w) * root + std::pow(w, 1.25) * amplitude * std::sin(2 * kPi * (1.7 * w - travel * t) + 0.9 * i));
      const double y = R * (length * w + 0.03);
      if (j == 0) {
        tentacle.moveTo(x, y);
      } else {
        tentacle.lineTo(x, y);
      }
    }
    ui::Paint paint = roundStroke(kWhite, idle ? 0.062 * R : 0.058 * R);
    const ui::Color top = idle ? kSlate.withOpacity(0.75) : on ? kCyan.withOpacity(0.95) : kGridBlue.withOpacity(0.95);
    const ui::Color bottom = idle ? kDusk.withOpacity(0.15) : kDeepBlue.withOpacity(0.12);
    paint.shader = ui::GradientShader::linear({0, 0}, {0, length * R + 0.1 * R}, {.colors = {top, bottom}});
    canvas.drawPath(tentacle, paint);
  }

  ui::Path body;
  body.moveTo(-G, 0);
  // A cubic with both control points at 1.38 H peaks at three quarters of that, so the crown
  // stands at 1.035 H. The two quadratics after it close the underside in two shallow scallops.
  body.cubicTo(-G, 1.38 * H, G, 1.38 * H, G, 0);
  body.quadraticBezierTo(0.5 * G, 0.075 * R, 0, 0.025 * R);
  body.quadraticBezierTo(-0.5 * G, 0.075 * R, -G, 0);
  body.close();
  // The blurred copy goes first, so that the sharp bell covers all but its soft rim.
  if (on) {
    ui::Paint halo = ui::Paint::fill(kCyan.withOpacity(0.55));
    halo.maskFilter = ui::MaskFilter::blur(ui::BlurStyle::normal, 0.2 * R);
    canvas.drawPath(body, halo);
  }
  canvas.drawPath(body, idle  ? verticalGradient(1.2 * H, 0.05 * R, {kBellSlate, kBellDusk})
                        : on ? verticalGradient(1.2 * H, 0.05 * R, {kMint, kDeepBlue})
                             : verticalGradient(1.2 * H, 0.05 * R, {kGridBlue, kDeepBlue}));

  ui::Path shine;
  shine.moveTo(-0.62 * G, 0.18 * H);
  shine.cubicTo(-0.6 * G, 0.92 * H, -0.1 * G, 1.02 * H, 0.18 * G, 0.98 * H);
  canvas.drawPath(shine, roundStroke(kWhite.withOpacity(idle ? 0.1 : 0.38), 0.045 * R));

  const ui::Color ink = kInk.withOpacity(idle ? 0.55 : 0.78);
  // Angles start at the right and grow clockwise. The idle arc runs from 0.15 to pi - 0.15, the
  // lower half of its oval, which reads as a closed eye; the one for on covers the upper half,
  // which reads as a smile.
  for (double side : {-1.0, 1.0}) {
    const double x = side * 0.34 * G;
    const double y = 0.38 * H;
    const double halfWidth = 0.085 * R;
    if (busy) {
      canvas.drawCircle({x, y}, 0.045 * R, ui::Paint::fill(kInk.withOpacity(0.78)));
    } else if (idle) {
      const double halfHeight = 0.06 * R;
      canvas.drawArc(ui::Rect::fromLTRB(x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight), 0.15,
                     kPi - 0.3, false, roundStroke(ink, 0.042 * R));
    } else {
      const double halfHeight = 0.065 * R;
      const double cy = y + 0.03 * R;
      canvas.drawArc(ui::Rect::fromLTRB(x - halfWidth, cy - halfHeight, x + halfWidth, cy + halfHeight), kPi + 0.15,
                     kPi - 0.3, false, roundStroke(ink, 0.042 * R));
    }
  }
  // The first restore leaves the bell's frame, the second drops the zoom and the circular clip.
  canvas.restore();
  canvas.restore();
}

bool JellyPainter::shouldRepaint(const ui::CustomPainter& oldDelegate) const {
  const auto& old = static_cast<const JellyPainter&>(oldDelegate);
  return old.phase != phase || old.progress != progress;
}

}  // namespace korvel::app
