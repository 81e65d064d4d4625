/*
 * Draws the status dot on the ring and sets the status text around the top of it.
 * ArcPainter::paint places the dot from progress, then returns early for empty or flat text.
 * Otherwise it splits the text with arcCharacters, lets arcFontSize try sizes through a callback
 * that lays out the whole run, and turns the canvas once per letter. The callback leaves its
 * latest run in a local of paint, so the run that decided the size is also the one drawn.
 */
#include "app/widgets/home/ring_art/arc_painter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/widgets/korvel_palette.h"
#include "lib/text/utf8.h"
#include "platform/toolkit/ui/painting/canvas.h"
#include "platform/toolkit/ui/painting/mask_filter.h"
#include "platform/toolkit/ui/painting/text/text_painter.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr ui::Color kDotCore{0xFF0A1220};
constexpr double kMaxSpan = 2.45;
constexpr double kLeastSize = 11;
constexpr double kGapPerSize = 0.26;

ui::TextPainter glyph(const std::string& text, double fontSize, ui::Color colour) {
  // The opacity is multiplied rather than replaced, so a colour at 0.5 comes out at 0.46 and a
  // fading status stays faded.
  ui::TextPainter painter(ui::TextSpan{.text = text,
                                       .style = ui::TextStyle{.color = colour.withOpacity(0.92 * colour.opacity()),
                                                              .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                              .fontSize = fontSize,
                                                              .fontWeight = ui::FontWeight::w700,
                                                              .height = 1.0}},
                          ui::TextDirection::ltr);
  painter.layout();
  return painter;
}

// The run of the characters at a size: each laid out on its own, with the gaps between them.
struct ArcRun {
  std::vector<ui::TextPainter> glyphs;
  double length = 0;
};

ArcRun arcRun(const std::vector<std::string>& characters, double fontSize, ui::Color colour) {
  ArcRun run;
  for (const std::string& character : characters) {
    run.glyphs.push_back(glyph(character, fontSize, colour));
    run.length += run.glyphs.back().width();
  }
  // Gaps lie between letters, so n letters have n - 1 of them; the check also keeps the unsigned
  // subtraction from wrapping on an empty list.
  if (characters.size() > 1) run.length += double(characters.size() - 1) * kGapPerSize * fontSize;
  return run;
}

}  // namespace

// Splits by code point, so an accent stored as a separate combining mark becomes an entry of its
// own.
std::vector<std::string> arcCharacters(const std::string& text) {
  std::vector<std::string> characters;
  for (std::size_t at = 0; at < text.size();) {
    const text::Utf8Step step = text::decodeUtf8(text, at);
    characters.push_back(text.substr(at, step.length));
    at += step.length;
  }
  return characters;
}

double arcFontSize(const std::function<double(double)>& length, double textRadius, double scale) {
  double size = 19 * std::clamp(scale, 0.85, 1.15);
  // Returns before `length` is called, which also avoids dividing by zero. Otherwise the last call
  // to `length` is at the size returned. The limit is tested before each step, so at scale 0.85
  // the sizes run from 16.15 to 11.15 and can end at 10.65.
  if (textRadius <= 0) return size;
  while (length(size) / textRadius > kMaxSpan && size > kLeastSize) size -= 0.5;
  return size;
}

void ArcPainter::paint(ui::Canvas& canvas, ui::Size size) const {
  const ui::Offset centre{size.width / 2, size.height / 2};
  const double s = std::clamp(scale, 0.8, 1.2);
  const double a = 2 * std::numbers::pi * progress;
  // The angle runs clockwise from the top: y grows downwards, hence the minus before the cosine.
  // Progress 0.25 puts the dot at three o'clock.
  const ui::Offset dot{centre.dx + std::sin(a) * (radius - 11 * s), centre.dy - std::cos(a) * (radius - 11 * s)};
  ui::Paint halo = ui::Paint::fill(color.withOpacity(0.35));
  halo.maskFilter = ui::MaskFilter::blur(ui::BlurStyle::normal, 6);
  canvas.drawCircle(dot, 2.2 * 6.5 * s, halo);
  // Drawn between halo and dot, this disc leaves a dark edge 1.6 wide at every scale.
  canvas.drawCircle(dot, 1.6 + 6.5 * s, ui::Paint::fill(kDotCore));
  canvas.drawCircle(dot, 6.5 * s, ui::Paint::fill(color));

  if (text.empty()) return;
  const double textRadius = radius + 8 * s;
  if (flat) {
    const ui::TextPainter run = glyph(text, 17, color);
    run.paint(canvas, {centre.dx - run.width() / 2, centre.dy - textRadius - run.height()});
    return;
  }
  const std::vector<std::string> characters = arcCharacters(text);
  ArcRun run;
  const double fontSize = arcFontSize(
      [&](double at) {
        run = arcRun(characters, at, color);
        return run.length;
      },
      textRadius, scale);
  // Needed when arcFontSize returned without measuring, as it does for a radius of zero or less.
  if (run.glyphs.empty()) run = arcRun(characters, fontSize, color);
  const double gap = kGapPerSize * fontSize;
  // u is the distance along the circle from twelve o'clock to the letter's left edge. Starting at
  // minus half the length centres the text: a run of 158 on a radius of 158 spans from -0.5 to 0.5
  // radians.
  double u = -run.length / 2;
  for (const ui::TextPainter& letter : run.glyphs) {
    const double g = letter.width();
    canvas.save();
    canvas.translate(centre.dx, centre.dy);
    canvas.rotate((u + g / 2) / textRadius);
    canvas.translate(0, -textRadius);
    // After the turn and shift the origin lies on the text circle, so the letter is centred on it
    // and stands outwards.
    letter.paint(canvas, {-g / 2, -letter.height()});
    canvas.restore();
    u += g + gap;
  }
}

bool ArcPainter::shouldRepaint(const ui::CustomPainter& oldDelegate) const {
  const auto& old = static_cast<const ArcPainter&>(oldDelegate);
  return old.text != text || old.color != color || old.progress != progress || old.radius != radius ||
         old.scale != scale;
}

}  // namespace korvel::app
