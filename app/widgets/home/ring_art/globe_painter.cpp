/*
 * Paints a dotted globe that turns from a resting view towards the flag code's country while a
 * route arc grows there from kHome. GlobePainter::paint reduces phase and progress to three
 * fractions (travel, turn and highlight) and sets up one GlobeView, which projects the grid, the
 * land dots, the arc and the markers, so that they stay aligned. The layers go from back to front,
 * and those between save and restore are clipped to the sphere. The country and land tables are
 * built on first use and never change.
 */
#include "app/widgets/home/ring_art/globe_painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "app/widgets/home/ring_art/art_easing.h"
#include "app/widgets/home/ring_art/art_paints.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/ui/painting/canvas.h"
#include "platform/toolkit/ui/painting/path.h"
#include "platform/toolkit/ui/painting/shader.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

using namespace art;

constexpr ui::Color kBusyDot{0xFF7C9AF2};
constexpr ui::Color kIdleDot{0xFF52689A};
constexpr ui::Color kSphereLightOn{0xFF1E3A78};
constexpr ui::Color kSphereLight{0xFF1A2D55};
constexpr ui::Color kSphereDark{0xFF0A1428};
constexpr ui::Color kMarkerFill{0xFF0E192D};

// Latitude and longitude in degrees, south and west negative. Keys must be lower case, because
// globeTarget lowers the code before the lookup, and "nl" must stay: globeTarget falls back to it
// through at(), which throws on a missing key.
const std::map<std::string, GeoPoint, std::less<>>& countryPositions() {
  static const std::map<std::string, GeoPoint, std::less<>> positions{
      {"nl", {52.2, 5.3}},   {"de", {51.0, 10.4}},  {"fr", {46.6, 2.4}},   {"gb", {54.0, -2.5}},
      {"us", {39.0, -98.0}}, {"fi", {64.0, 26.0}},  {"se", {62.0, 15.0}},  {"pl", {52.0, 19.5}},
      {"ru", {56.0, 38.0}},  {"tr", {39.0, 35.0}},  {"ae", {24.0, 54.0}},  {"sg", {1.35, 103.8}},
      {"jp", {36.0, 138.0}}, {"ca", {56.0, -106.0}}, {"ch", {46.8, 8.2}},  {"es", {40.0, -3.7}},
      {"it", {42.5, 12.5}},  {"kz", {48.0, 68.0}},  {"in", {21.0, 78.0}},  {"hk", {22.3, 114.2}},
      {"au", {-25.0, 134.0}}, {"br", {-10.0, -52.0}}, {"lv", {56.9, 24.6}}, {"lt", {55.2, 23.9}},
      {"ee", {58.6, 25.0}},  {"at", {47.5, 14.5}},  {"cz", {49.8, 15.5}},  {"ro", {45.9, 25.0}},
      {"ua", {49.0, 31.0}},  {"am", {40.1, 45.0}},  {"ge", {42.3, 43.4}},  {"kr", {36.5, 127.8}},
      {"cy", {35.0, 33.0}},  {"il", {31.0, 35.0}},  {"is", {65.0, -18.0}}, {"no", {62.0, 9.0}},
      {"dk", {56.0, 10.0}},  {"be", {50.6, 4.6}},   {"ie", {53.2, -8.0}},  {"pt", {39.6, -8.0}},
      {"mx", {23.0, -102.0}}, {"za", {-29.0, 25.0}}};
  return positions;
}

using LongitudeRanges = std::vector<std::pair<double, double>>;

// Each key is the southern edge of a band ten degrees high, so 50 covers latitudes from 50 up to
// 60. The pairs are western and eastern limits, both included; they may touch or overlap, since
// one match is enough. A range must not cross 180, because its first value has to be the smaller.
const std::map<int, LongitudeRanges>& landBands() {
  static const std::map<int, LongitudeRanges> bands{
      {80, {{-70, -20}}},
      {70, {{-125, -60}, {-58, -18}, {10, 30}, {55, 180}}},
      {60, {{-168, -55}, {-24, -13}, {5, 180}}},
      {50, {{-165, -55}, {-10, 2}, {2, 160}}},
      {40, {{-125, -65}, {-10, 40}, {40, 142}}},
      {30, {{-120, -75}, {-10, 35}, {35, 125}, {130, 142}}},
      {20, {{-115, -80}, {-85, -75}, {-17, 35}, {35, 60}, {70, 122}}},
      {10, {{-95, -60}, {-17, 50}, {70, 110}, {120, 127}}},
      {0, {{-80, -50}, {-10, 42}, {95, 140}}},
      {-10, {{-80, -35}, {10, 42}, {95, 150}}},
      {-20, {{-75, -40}, {12, 50}, {115, 153}}},
      {-30, {{-72, -40}, {15, 35}, {115, 153}}},
      {-40, {{-72, -55}, {17, 30}, {115, 150}, {170, 178}}},
      {-50, {{-75, -65}, {166, 175}}},
      {-60, {{-73, -62}}}};
  return bands;
}

double rad(double degrees) { return degrees * kPi / 180; }

// A direction on the unit sphere as the viewer sees it: x to the right, y up, z towards the
// viewer. A positive z means the near half.
struct Vec3 {
  double x = 0, y = 0, z = 0;
};

// One frame's view of the globe: the turn, the tilt and where things land on screen.
struct GlobeView {
  ui::Offset centre;
  double radius = 0;
  double centralLongitude = 70;
  double tilt = 34;

  // Orthographic projection. A point on the central longitude whose latitude equals the tilt gives
  // (0, 0, 1), the middle of the disc. The result has unit length, which the arc's angle in paint
  // relies on.
  Vec3 project(GeoPoint point) const {
    const double phi = rad(point.latitude);
    const double delta = rad(point.longitude - centralLongitude);
    const double theta = rad(tilt);
    return {std::cos(phi) * std::sin(delta),
            std::cos(theta) * std::sin(phi) - std::sin(theta) * std::cos(phi) * std::cos(delta),
            std::sin(theta) * std::sin(phi) + std::cos(theta) * std::cos(phi) * std::cos(delta)};
  }
  // A lift above 1 raises the point off the surface; y is negated because the canvas grows
  // downwards.
  ui::Offset screen(const Vec3& v, double lift = 1) const {
    return {centre.dx + v.x * radius * lift, centre.dy - v.y * radius * lift};
  }
};

ui::Paint roundStroke(ui::Color colour, double width) {
  ui::Paint paint = ui::Paint::stroke(colour, width);
  paint.strokeCap = ui::StrokeCap::round;
  return paint;
}

// A line of the graticule through the given points, in pieces where it faces the viewer.
void strokeVisible(ui::Canvas& canvas, const GlobeView& view, const std::vector<GeoPoint>& points,
                   const ui::Paint& paint) {
  ui::Path path;
  bool penDown = false;
  for (const GeoPoint& point : points) {
    const Vec3 v = view.project(point);
    // A point on the far side lifts the pen, so the next visible one begins a new piece; without
    // this a straight chord would cross the globe.
    if (v.z <= 0) {
      penDown = false;
      continue;
    }
    const ui::Offset at = view.screen(v);
    if (penDown) {
      path.lineTo(at.dx, at.dy);
    } else {
      path.moveTo(at.dx, at.dy);
      penDown = true;
    }
  }
  canvas.drawPath(path, paint);
}

void drawGraticule(ui::Canvas& canvas, const GlobeView& view, double r0) {
  const ui::Paint paint = ui::Paint::stroke(kGridBlue.withOpacity(0.13), std::max(0.008 * r0, 0.8));
  for (double latitude : {-60.0, -30.0, 0.0, 30.0, 60.0}) {
    std::vector<GeoPoint> points;
    for (int longitude = -180; longitude <= 180; longitude += 6) points.push_back({latitude, double(longitude)});
    strokeVisible(canvas, view, points, paint);
  }
  // Stops at 150 because 180 is the same meridian as -180, and drawing it twice would make that
  // translucent line stronger.
  for (int longitude = -180; longitude <= 150; longitude += 30) {
    std::vector<GeoPoint> points;
    for (int latitude = -84; latitude <= 84; latitude += 6) points.push_back({double(latitude), double(longitude)});
    strokeVisible(canvas, view, points, paint);
  }
}

}  // namespace

GeoPoint globeTarget(const std::optional<std::string>& flagCode) {
  const auto& positions = countryPositions();
  // A missing code and one that is not in the table both end at the fallback.
  if (flagCode) {
    const auto found = positions.find(text::asciiLower(*flagCode));
    if (found != positions.end()) return found->second;
  }
  return positions.at("nl");
}

bool globeIsLand(double latitude, double longitude) {
  if (latitude < -65) return true;
  // floor rather than truncation, so that -5 falls into band -10 and not into band 0.
  const int band = int(std::floor(latitude / 10)) * 10;
  const auto found = landBands().find(band);
  if (found == landBands().end()) return false;
  return std::any_of(found->second.begin(), found->second.end(),
                     [longitude](const auto& range) { return longitude >= range.first && longitude <= range.second; });
}

double globeAngle(GeoPoint a, GeoPoint b) {
  const double cosine = std::sin(rad(a.latitude)) * std::sin(rad(b.latitude)) +
                        std::cos(rad(a.latitude)) * std::cos(rad(b.latitude)) * std::cos(rad(b.longitude - a.longitude));
  // Rounding can push the cosine just past 1 for equal points, and acos would then return NaN.
  return std::acos(std::clamp(cosine, -1.0, 1.0)) * 180 / kPi;
}

void GlobePainter::paint(ui::Canvas& canvas, ui::Size size) const {
  const double r0 = size.width / 2;
  if (r0 <= 0) return;
  // Width alone sets both coordinates, so the globe expects a square box.
  const ui::Offset centre{r0, r0};
  const bool on = phase == ConnectLabelPhase::on;
  const bool busy = isBusyPhase(phase);
  const double t = progress;
  const GeoPoint target = globeTarget(flagCode);
  const double travel = on ? 1 : busy ? artSmooth(t) : 0;
  // The turn runs 1.15 times as fast as the arc and is finished at about t = 0.87, so the globe
  // stands still while the arc arrives.
  const double turn = on ? 1 : busy ? artSmooth(std::min(1.0, 1.15 * t)) : 0;
  // Stays at 0 until t = 0.8, then rises evenly: t = 0.9 gives 0.5.
  const double highlight = on ? 1 : busy ? std::clamp((t - 0.8) / 0.2, 0.0, 1.0) : 0;
  GlobeView view{.centre = centre, .radius = 0.9 * r0};
  // Brings the difference in longitude into -180 to 180, so the globe takes the short way round.
  // For longitude -150: -150 - 70 + 540 = 320, less 180 is 140, so it turns 140 east instead of
  // 220 west.
  const double shorter = std::fmod(std::fmod(target.longitude - 70 + 540, 360) + 360, 360) - 180;
  view.centralLongitude = 70 + turn * shorter;
  view.tilt = on || busy ? 37 : 34;
  const double rg = view.radius;
  const double stroke = 0.03 * r0;
  const double blur = 0.05 * r0;

  // 1. The outer glow, breathing once per loop.
  if (on) {
    // Runs from 0.1 up to 0.2 at half the loop and back to 0.1, so no jump shows when the loop
    // restarts.
    const double breath = 0.1 + 0.1 * (0.5 - 0.5 * std::cos(2 * kPi * t));
    ui::Paint glow;
    glow.shader = ui::GradientShader::radial(
        centre, r0, {.colors = {kGreen.withOpacity(0), kGreen.withOpacity(breath), kGreen.withOpacity(0)},
                     .stops = {0.78, 0.9, 1.0}});
    canvas.drawCircle(centre, 0.99 * r0, glow);
    canvas.drawCircle(centre, 1.1 * rg, blurred(ui::Paint::stroke(kGreen.withOpacity(0.55), stroke), blur));
    canvas.drawCircle(centre, 1.1 * rg, ui::Paint::stroke(kGreen.withOpacity(0.8), std::max(0.014 * r0, 1.2)));
  }
  // 2. The sphere.
  ui::Paint sphere;
  // The light comes from the upper left. Its centre lies about 0.46 rg from the middle, so a
  // gradient radius of 1.5 rg still reaches the far edge.
  sphere.shader = ui::GradientShader::radial({centre.dx - 0.3 * rg, centre.dy - 0.35 * rg}, 1.5 * rg,
                                             {.colors = {on ? kSphereLightOn : kSphereLight, kSphereDark}});
  canvas.drawCircle(centre, rg, sphere);

  // 3. to 9. inside the sphere.
  canvas.save();
  // Also cuts off any part of the raised arc or the markers that would reach past the globe's
  // edge.
  canvas.clipPath(ui::Path::fromCircle(centre, rg));
  drawGraticule(canvas, view, r0);

  // 5. Land dots.
  const ui::Color dotBase = on ? kGridBlue : busy ? kBusyDot : kIdleDot;
  const double dotOpacity = on ? 0.55 : busy ? 0.5 : 0.38;
  for (int row = 0; row < 40; ++row) {
    const double latitude = -84 + 4.2 * row;
    if (latitude > 84) break;
    // Parallels shrink towards the poles, so the step in longitude grows to keep the dots evenly
    // spaced: at latitude 60 it is 8.4 degrees. The floor of 0.2 holds it to 21 degrees.
    const double k = std::max(std::cos(rad(latitude)), 0.2);
    const double step = 4.2 / k;
    for (double longitude = -180; longitude < 180; longitude += step) {
      if (!globeIsLand(latitude, longitude)) continue;
      const Vec3 v = view.project({latitude, longitude});
      if (v.z <= 0.02) continue;
      const ui::Offset at = view.screen(v);
      const double r = (0.6 * v.z + 0.55) * 0.021 * r0;
      const double d = globeAngle(target, {latitude, longitude});
      // Land within 9 degrees of the target lights up, most strongly at the centre. At 4.5 degrees
      // and full highlight g is 0.5: the dot is 1.25 times its size, halfway to green, with a halo
      // twice its radius.
      const double g = d < 9 ? (1 - d / 9) * highlight : 0;
      if (g > 0) {
        canvas.drawCircle(at, (1.2 * g + 1.4) * r, blurred(ui::Paint::fill(kGreen.withOpacity(0.35 * g)), 2.2 * r));
        canvas.drawCircle(at, r * (0.5 * g + 1), ui::Paint::fill(ui::Color::lerp(dotBase, kGreen, g).withOpacity(0.95)));
      } else {
        canvas.drawCircle(at, r, ui::Paint::fill(dotBase.withOpacity(dotOpacity * (0.65 * v.z + 0.35))));
      }
    }
  }

  // 6. The route arc.
  const Vec3 home = view.project(kHome);
  const Vec3 goal = view.project(target);
  const double omega = std::acos(std::clamp(home.x * goal.x + home.y * goal.y + home.z * goal.z, -1.0, 1.0));
  // Moves along the great circle at an even pace: f = 0 gives home, f = 1 the goal. It divides by
  // sin(omega), so the arc is skipped when the two points nearly coincide.
  const auto at = [&](double f) -> Vec3 {
    if (omega < 0.0001) return home;
    const double a = std::sin((1 - f) * omega) / std::sin(omega);
    const double b = std::sin(f * omega) / std::sin(omega);
    return {a * home.x + b * goal.x, a * home.y + b * goal.y, a * home.z + b * goal.z};
  };
  if (travel > 0 && omega > 0.001) {
    // The full arc has 48 segments and grows by whole ones: travel 0.51 gives 24.48, so the last
    // point is number 24.
    const double grown = 48 * travel;
    std::optional<ui::Offset> previous;
    for (int a = 0; a <= grown; ++a) {
      const Vec3 v = at(a / 48.0);
      // The sine is 0 at both ends, so the arc leaves and meets the surface there. Longer routes
      // rise higher: for omega = 1 the middle is lifted to 1.42.
      const double lift = 1 + 0.3 * (omega + 0.4) * std::sin(kPi * a / 48);
      std::optional<ui::Offset> point;
      // Points well behind the globe stay empty, and an empty point breaks the line on both sides
      // of it.
      if (v.z * lift >= -0.05) point = view.screen(v, lift);
      if (point && previous) {
        // While growing, the arc fades towards home and is strongest at its head; once complete it
        // has one even weight.
        const double weight = travel >= 1 ? 0.6 : a / grown;
        const double width = (on ? 0.028 : 0.04) * r0 * (0.4 + 0.6 * weight);
        const ui::Color colour = on ? kGreen.withOpacity(0.55 * weight) : kCyan.withOpacity(0.95 * weight);
        canvas.drawLine(*previous, *point, roundStroke(colour, width));
        if (!on && a > grown - 5) {
          canvas.drawLine(*previous, *point, blurred(roundStroke(kCyan.withOpacity(0.4), 0.09 * r0), blur));
        }
      }
      previous = point;
    }
    // previous now holds the head of the arc, or nothing if the head is hidden behind the globe.
    if (travel < 1 && previous) {
      canvas.drawCircle(*previous, blur, ui::Paint::fill(kWhite));
      canvas.drawCircle(*previous, 0.1 * r0, blurred(ui::Paint::fill(kCyan.withOpacity(0.7)), 0.06 * r0));
    }
  }
  // 7. The home marker.
  if (home.z > 0) {
    const ui::Offset point = view.screen(home);
    canvas.drawCircle(point, 0.055 * r0, ui::Paint::fill(kMarkerFill));
    canvas.drawCircle(point, 0.055 * r0, ui::Paint::stroke(kWhite.withOpacity(0.9), stroke));
  }
  // 8. The target marker.
  if (goal.z > 0 && highlight > 0) {
    const ui::Offset point = view.screen(goal);
    if (on) {
      // Two ripples per loop, each widening from 0.08 to 0.28 of r0 while fading to nothing.
      const double p = std::fmod(2 * t, 1.0);
      canvas.drawCircle(point, (0.08 + 0.2 * p) * r0, ui::Paint::stroke(kGreen.withOpacity(0.7 * (1 - p)), 0.02 * r0));
    }
    canvas.drawCircle(point, 0.06 * r0, ui::Paint::fill(kWhite));
    canvas.drawCircle(point, 0.11 * r0, blurred(ui::Paint::fill(kGreen.withOpacity(0.8 * highlight)), 0.06 * r0));
  }
  // 9. The rim shade.
  ui::Paint rim;
  rim.shader = ui::GradientShader::radial(
      centre, rg, {.colors = {kGridBlue.withOpacity(0), kGridBlue.withOpacity(on ? 0.22 : 0.12)}, .stops = {0.8, 1.0}});
  canvas.drawCircle(centre, rg, rim);
  canvas.restore();
  // 10. The rim.
  canvas.drawCircle(centre, rg, ui::Paint::stroke(kGridBlue.withOpacity(on ? 0.55 : 0.28), std::max(0.012 * r0, 1.0)));
}

bool GlobePainter::shouldRepaint(const ui::CustomPainter& oldDelegate) const {
  // The cast takes for granted that the old delegate is a GlobePainter too.
  const auto& old = static_cast<const GlobePainter&>(oldDelegate);
  return old.phase != phase || old.progress != progress || old.flagCode != flagCode;
}

}  // namespace korvel::app
