/*
 * Scatters small translucent marks along the left and right edges of a gift card. paint takes each
 * mark's place, size and opacity from a random source seeded by the design's name, and the same
 * name selects the shape function that draws it. All marks share that one source, so adding,
 * removing or reordering a draw changes every mark after it.
 */
#include "app/features/gifts/card/gift_card_decor.h"

#include <array>
#include <cmath>
#include <numbers>

#include "lib/crypto/fnv1a.h"
#include "platform/toolkit/async/random_source.h"
#include "platform/toolkit/ui/painting/paint.h"
#include "platform/toolkit/ui/painting/path.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

namespace {

constexpr ui::Color kWhite{0xFFFFFFFF};
constexpr std::array<ui::Color, 4> kConfetti = {ui::Color(0xFFFFE07A), ui::Color(0xFF7AF0FF), ui::Color(0xFFFF9BD2),
                                                kWhite};

void confetti(ui::Canvas& canvas, double x, double y, double v, double turn, ui::Color colour) {
  canvas.save();
  // Translating before rotating makes the piece turn about its own centre. save and restore keep
  // the transform from carrying over to the next mark.
  canvas.translate(x, y);
  canvas.rotate(turn);
  canvas.drawRRect(ui::RRect::fromRectAndRadius(ui::Rect::fromCenter({0, 0}, 2.4 * v, v), ui::Radius::circular(1)),
                   ui::Paint::fill(colour));
  canvas.restore();
}

void snowflake(ui::Canvas& canvas, double x, double y, double v, ui::Color colour) {
  const ui::Paint stroke = ui::Paint::stroke(colour, 1.2);
  // Each line runs through the centre, so three lines make six arms; 180 degrees would only repeat
  // the first.
  for (const double degrees : {0.0, 60.0, 120.0}) {
    const double r = degrees * std::numbers::pi / 180;
    const double dx = std::cos(r) * 1.4 * v;
    const double dy = std::sin(r) * 1.4 * v;
    canvas.drawLine({x - dx, y - dy}, {x + dx, y + dy}, stroke);
  }
}

void heart(ui::Canvas& canvas, double x, double y, double v, ui::Color colour) {
  const double s = 1.3 * v;
  ui::Path path;
  // Starts at the lower tip, since y grows downwards, climbs round the left lobe to the notch 0.4
  // * s above the centre, and returns by its mirror image.
  path.moveTo(x, y + 0.9 * s);
  path.cubicTo(x - 1.6 * s, y - 0.2 * s, x - 0.6 * s, y - 1.3 * s, x, y - 0.4 * s);
  path.cubicTo(x + 0.6 * s, y - 1.3 * s, x + 1.6 * s, y - 0.2 * s, x, y + 0.9 * s);
  path.close();
  canvas.drawPath(path, ui::Paint::fill(colour));
}

void sparkle(ui::Canvas& canvas, double x, double y, double v, ui::Color colour) {
  const double s = 1.8 * v;
  ui::Path path;
  path.moveTo(x, y - s);
  // With the centre as control point each edge bends inwards, which gives a star with four points.
  // For v = 2 the points lie 3.6 from the centre.
  path.quadraticBezierTo(x, y, x + s, y);
  path.quadraticBezierTo(x, y, x, y + s);
  path.quadraticBezierTo(x, y, x - s, y);
  path.quadraticBezierTo(x, y, x, y - s);
  path.close();
  canvas.drawPath(path, ui::Paint::fill(colour));
}

}  // namespace

void DecorPainter::paint(ui::Canvas& canvas, ui::Size size) const {
  // Seeded by the design, so that a design always shows the same pattern.
  toolkit::async::SeededRandomSource random(crypto::fnv1a32(_design) & 0xFFFFu);
  const int marks = _thumbnail ? kThumbMarks : kCardMarks;
  for (int i = 0; i < marks; ++i) {
    // The order of the draws is part of the pattern.
    double x = random.nextDouble() * size.width * 0.2;
    // Keeps the middle free for the card's content: at a width of 300, x falls in 0 to 60 or,
    // mirrored, in 240 to 300.
    if (random.nextInt(2) == 1) x = size.width - x;
    const double y = random.nextDouble() * size.height;
    // Both branches take exactly one draw, so a thumbnail and a full card stay in step mark by
    // mark.
    const double v = _thumbnail ? 1.2 + random.nextDouble() * 2 : 2 + random.nextDouble() * 4;
    const double a = random.nextDouble() * 0.28 + 0.12;
    if (_design == "party") {
      const ui::Color colour = kConfetti[static_cast<std::size_t>(i % 4)];
      // Half a turn is enough, as the bar looks the same after 180 degrees. Adding 0.25 lifts the
      // opacity range from 0.12 to 0.40 up to 0.37 to 0.65.
      confetti(canvas, x, y, v, random.nextDouble() * std::numbers::pi, colour.withOpacity(a + 0.25));
    } else if (_design == "winter") {
      snowflake(canvas, x, y, v, kWhite.withOpacity(a));
    } else if (_design == "heart") {
      heart(canvas, x, y, v, kWhite.withOpacity(a));
    } else {
      // Any other design name ends here, so an unknown design still gets a pattern, seeded by its
      // own name.
      sparkle(canvas, x, y, v, kWhite.withOpacity(a));
    }
  }
}

bool DecorPainter::shouldRepaint(const ui::CustomPainter& oldDelegate) const {
  // The cast requires the old delegate to be a DecorPainter as well.
  const auto& old = static_cast<const DecorPainter&>(oldDelegate);
  // These two fields are all that paint reads besides the size; a new field that affects the
  // drawing has to be compared here too.
  return old._design != _design || old._thumbnail != _thumbnail;
}

}  // namespace korvel::app::detail
