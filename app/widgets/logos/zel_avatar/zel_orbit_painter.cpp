/*
 * Draws one frame of the face from the clock's parameters, back to front: ring, disc, arms,
 * reflections, glow and hole. Gradients, paints and paths come from one process-wide Resources
 * object built at the first paint, so they must not depend on a particular avatar or frame. Nested
 * layers confine the blend modes: the fade touches only the ring, and the hole only the face.
 * Coordinates are design units about the centre, and every save or saveLayer in paint needs its
 * matching restore in the same order.
 */
#include "app/widgets/logos/zel_avatar/zel_orbit_painter.h"

#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "platform/toolkit/ui/painting/path_metrics.h"
#include "platform/toolkit/ui/painting/shader.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr double kHalf = 256;
constexpr double kDiscRadius = 206;
constexpr double kReflectionRadius = 92;
constexpr std::array<double, 3> kArmAngles = {20, 140, 260};
// Each centre lies 210 units out, 120 degrees from the next and just beyond the disc's 206, so
// clipping to the rim leaves less than half of each circle.
constexpr std::array<ui::Offset, 3> kReflectionCentres = {ui::Offset{196.6, -73.9}, ui::Offset{-162.3, -133.3},
                                                          ui::Offset{-34.3, 207.2}};

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }
double oneDecimal(double v) { return std::round(v * 10) / 10; }

ui::Rect designSquare() { return ui::Rect::fromLTRB(-kHalf, -kHalf, kHalf, kHalf); }

// A radial gradient shader of `radius` about `centre`.
ui::ShaderRef _radial(double radius, std::vector<ui::Color> colors, std::vector<double> stops,
                      ui::Offset centre = {0, 0}) {
  return ui::GradientShader::radial(centre, radius, ui::GradientStops{std::move(colors), std::move(stops)});
}

ui::Paint shaded(ui::ShaderRef shader) {
  ui::Paint p;
  // Opaque white, so the shader's colours are not dimmed by the paint's own alpha.
  p.color = ui::Color(0xFFFFFFFF);
  p.shader = std::move(shader);
  return p;
}

// The ring's colour at an angle (degrees, clockwise from +x): blue-violet at 0, pink-lilac
// near 100, periwinkle near 215, deep violet near 335, and round again.
ui::Color ringColour(double degrees) {
  struct Anchor {
    double at;
    ui::Color colour;
  };
  // The last anchor repeats the first at 360, which closes the ring without a seam.
  static const std::array<Anchor, 5> anchors = {Anchor{0, ui::Color(0xFF6A5CFF)}, Anchor{100, ui::Color(0xFFE59AE8)},
                                                Anchor{215, ui::Color(0xFF8FA4FF)}, Anchor{335, ui::Color(0xFF5B2FC4)},
                                                Anchor{360, ui::Color(0xFF6A5CFF)}};
  // The second fmod brings negative angles into range: -30 becomes 330, which lies (330 - 215) /
  // 120 = 0.96 of the way from periwinkle to deep violet.
  const double a = std::fmod(std::fmod(degrees, 360) + 360, 360);
  for (std::size_t i = 0; i + 1 < anchors.size(); ++i) {
    if (a <= anchors[i + 1].at) {
      const double t = (a - anchors[i].at) / (anchors[i + 1].at - anchors[i].at);
      return ui::Color::lerp(anchors[i].colour, anchors[i + 1].colour, t);
    }
  }
  return anchors.back().colour;
}

struct Wedge {
  ui::Path path;
  ui::Paint paint;
};

// Everything that does not move, made once for the process.
struct Resources {
  ui::Paint plain;
  ui::Paint hole;
  ui::Paint glowPaint;
  ui::Paint discPaint;
  ui::Paint fadePaint;
  std::array<ui::Paint, 3> armPaints;
  std::array<ui::ShaderRef, 3> reflShaders;
  ui::Path rim;
  // The measured arm, from which paint cuts pieces by distance along the curve.
  ui::ContourMeasure arm;
  // The wedge ring, recorded once and replayed every frame.
  std::vector<Wedge> wedges;
};

ui::Path armPath() {
  ui::Path p;
  // Begins at the inner end, 66 units from the centre, and finishes about 160 out, so a piece that
  // starts at 0 percent grows outward from the middle.
  p.moveTo(66, 0);
  static constexpr double segments[10][6] = {
      {69.1, 8.1, 70.8, 17.3, 70.4, 27.0},          {70.0, 36.7, 67.6, 46.9, 63.0, 56.7},
      {58.4, 66.5, 51.6, 75.9, 42.8, 83.9},         {33.9, 91.9, 23.1, 98.6, 10.8, 103.0},
      {-1.4, 107.5, -15.1, 109.7, -29.2, 109.1},    {-43.4, 108.6, -58.0, 105.3, -71.9, 99.0},
      {-85.9, 92.8, -99.1, 83.6, -110.5, 71.8},     {-121.9, 60.0, -131.5, 45.6, -138.1, 29.4},
      {-144.8, 13.1, -148.5, -4.9, -148.7, -23.6},  {-149.0, -42.2, -145.6, -61.5, -138.6, -80.0},
  };
  for (const auto& s : segments) p.cubicTo(s[0], s[1], s[2], s[3], s[4], s[5]);
  return p;
}

std::vector<Wedge> wedgeRing() {
  std::vector<Wedge> out;
  out.reserve(90);
  const ui::Rect oval = ui::Rect::fromCircle({0, 0}, kHalf);
  for (int k = 0; k < 90; ++k) {
    // Each wedge spans 4 degrees plus 0.4 on either side, so neighbours overlap and no hairline
    // gap shows between them: wedge 0 runs from -0.4 to 4.4.
    const double from = 4.0 * k - 0.4;
    const double to = 4.0 * k + 4.4;
    Wedge w;
    w.path.moveTo(0, 0);
    w.path.lineTo(oneDecimal(kHalf * std::cos(radians(from))), oneDecimal(kHalf * std::sin(radians(from))));
    w.path.arcTo(oval, radians(from), radians(to - from), false);
    w.path.lineTo(oneDecimal(kHalf * std::cos(radians(to))), oneDecimal(kHalf * std::sin(radians(to))));
    w.path.close();
    // The colour is taken at the middle of the wedge's own 4 degrees, without the overlap.
    w.paint = ui::Paint::fill(ringColour(4.0 * k + 2));
    out.push_back(std::move(w));
  }
  return out;
}

const Resources& resources() {
  // Never freed: avatars draw for the whole process.
  static const Resources* made = [] {
    auto* r = new Resources();
    r->hole = ui::Paint::fill(ui::Color(0xFF000000));
    // dstOut erases by the source's alpha, so the black itself is never seen.
    r->hole.blendMode = ui::BlendMode::dstOut;
    const ui::Color lavender(0xFFEDE6FF);
    r->glowPaint = shaded(_radial(60, {lavender.withOpacity(0.95), lavender.withOpacity(0.6), lavender.withOpacity(0)},
                                  {0.4, 0.62, 1.0}));
    // Every stop is opaque, so the disc hides the ring inside radius 206.
    r->discPaint = shaded(_radial(kDiscRadius,
                                  {ui::Color(0xFF0A0C22), ui::Color(0xFF15163A), ui::Color(0xFF3B2A86), ui::Color(0xFF7A55E6)},
                                  {0.5, 0.82, 0.95, 1.0}));
    const ui::Color black(0xFF000000);
    r->fadePaint = shaded(_radial(250, {black.withOpacity(0.44), black.withOpacity(0.18), black.withOpacity(0)},
                                  {0.76, 0.872, 1.0}));
    // dstIn multiplies what is already in the layer by this gradient's alpha. It is 0.44 at 0.76 *
    // 250 = 190 units and reaches zero at 250, short of the wedges' edge at 256.
    r->fadePaint.blendMode = ui::BlendMode::dstIn;
    const std::array<std::array<ui::Color, 3>, 3> armShades = {{
        {ui::Color(0xFF5E3FD6), ui::Color(0xFF8B6DFF), ui::Color(0xFFC3B2FF)},  // violet
        {ui::Color(0xFF2F5BE0), ui::Color(0xFF5F8DFF), ui::Color(0xFFA9C4FF)},  // blue
        {ui::Color(0xFFB04FC0), ui::Color(0xFFD98BE6), ui::Color(0xFFF4C6F2)},  // pink-lilac
    }};
    for (std::size_t i = 0; i < 3; ++i) {
      // The stops match the stroke's extent: 15 units of half-width around 66 to 160 span 51 to
      // 175, and 0.29 * 175 is 51.
      ui::Paint p = shaded(_radial(175, {armShades[i][0], armShades[i][1], armShades[i][2]}, {0.29, 0.62, 1.0}));
      p.style = ui::PaintingStyle::stroke;
      p.strokeWidth = 30;
      p.strokeCap = ui::StrokeCap::round;
      r->armPaints[i] = p;
    }
    const std::array<ui::Color, 3> reflHues = {ui::Color(0xFFB4B6FF), ui::Color(0xFFC4E4FF), ui::Color(0xFFF1BDF0)};
    for (std::size_t j = 0; j < 3; ++j) {
      r->reflShaders[j] = _radial(kReflectionRadius,
                                  {reflHues[j].withOpacity(0.62), reflHues[j].withOpacity(0.28), reflHues[j].withOpacity(0)},
                                  {0, 0.45, 1.0}, kReflectionCentres[j]);
    }
    r->rim = ui::Path::fromCircle({0, 0}, 412.0 / 2);
    // armPath has a single moveTo, hence one contour, and front() is the whole arm.
    r->arm = ui::measureContours(armPath()).front();
    r->wedges = wedgeRing();
    return r;
  }();
  return *made;
}

}  // namespace

// The base class is built before the members, so `elapsed` is still intact when RepaintSource
// reads it. Only the elapsed value triggers repaints; a clock switched by its owner shows at the
// next paint.
ZelOrbitPainter::ZelOrbitPainter(std::shared_ptr<const ZelOrbitClock> clock, std::shared_ptr<ZelElapsed> elapsed)
    : CustomPainter(ui::RepaintSource::of(elapsed)), _clock(std::move(clock)), _elapsed(std::move(elapsed)) {}

void ZelOrbitPainter::paint(ui::Canvas& canvas, ui::Size size) const {
  const Resources& r = resources();
  const ZelOrbitFrame f = _clock->frameAt(_elapsed->value());
  const double w = size.width, h = size.height;

  canvas.save();
  canvas.translate(w / 2, h / 2);
  // For a 32-pixel box the factor is 32 / 412, so the disc's radius of 206 becomes 16. The ring
  // reaches past that, and so is drawn partly outside the box.
  canvas.scale(w / 512 * kScale, h / 512 * kScale);
  // The wobble squeezes along an axis that turns once per "turn" cycle.
  canvas.rotate(radians(f.turn));
  canvas.scale(f.blobScale.first, f.blobScale.second);
  // Turning back by the same angle keeps the picture upright and moves only the axis of the
  // squeeze. With a turn of 90 and scales of 1.03 and 0.972, the face is 0.972 wide and 1.03 tall.
  canvas.rotate(radians(-f.turn));

  canvas.saveLayer(designSquare(), r.plain);  // A: what the hole cuts through
  // Applies the aura's opacity to the finished ring as a whole, so overlapping wedges do not show
  // through one another.
  canvas.saveLayer(designSquare(), ui::Paint::fill(ui::Color(0xFFFFFFFF).withOpacity(f.aura)));  // B
  canvas.saveLayer(designSquare(), r.plain);  // C: the ring before its fade
  canvas.save();
  canvas.rotate(radians(f.spin));
  for (const Wedge& wedge : r.wedges) canvas.drawPath(wedge.path, wedge.paint);
  canvas.restore();
  // Fills the whole layer, so without layer C it would also fade what was drawn before.
  canvas.drawPaint(r.fadePaint);
  canvas.restore();  // C
  canvas.restore();  // B

  canvas.drawCircle({0, 0}, kDiscRadius, r.discPaint);

  canvas.save();
  canvas.rotate(radians(f.spin));
  for (std::size_t i = 0; i < 3; ++i) {
    canvas.save();
    // Mirrors the arm, so its curve and the angles of kArmAngles run the other way round.
    canvas.scale(-1, 1);
    canvas.rotate(radians(kArmAngles[i]));
    const double length = r.arm.length();
    // For a growing arm at 38 percent this yields one piece, 0 to 38; while thinking, a dash that
    // passes the outer end comes back as a second piece at the inner end.
    for (const auto& [s, e] : _dashes(f.armLengths[i], f.dashGap, f.dashOffset)) {
      canvas.drawPath(r.arm.extractPath(s / 100 * length, e / 100 * length), r.armPaints[i]);
    }
    canvas.restore();
  }
  canvas.restore();

  canvas.save();
  canvas.clipPath(r.rim);
  canvas.rotate(radians(f.spin));
  for (std::size_t j = 0; j < 3; ++j) {
    ui::Paint p;
    // The frame's opacity goes into the paint, so the shared shader need not be rebuilt.
    p.color = ui::Color(0xFFFFFFFF).withOpacity(f.reflections[j]);
    p.shader = r.reflShaders[j];
    canvas.drawCircle(kReflectionCentres[j], kReflectionRadius, p);
  }
  canvas.restore();

  canvas.drawCircle({0, 0}, 60, r.glowPaint);

  canvas.save();
  canvas.scale(f.coreScale.first, f.coreScale.second);
  canvas.rotate(radians(f.coreAngle));
  // Cuts through everything in layer A and nothing behind it, so the background shows in the
  // middle. The glow stays visible as a band from about 30 to 60 units.
  canvas.drawCircle({0, 0}, 30, r.hole);
  canvas.restore();

  canvas.restore();  // A
  canvas.restore();
}

}  // namespace korvel::app
