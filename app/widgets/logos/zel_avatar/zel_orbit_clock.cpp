/*
 * Turns an elapsed time into the drawing parameters of one frame. A constant table gives each
 * state a row of optional motions; restart and switchTo copy the kinds of that row and note when
 * each channel began. frameAt works out a phase per moving channel from those starts, then uses it
 * directly (spin, turn, run) or looks up keyframe values through _eval. The clock reads no time
 * itself, so switchTo and frameAt need elapsed times counted from the same zero, the one restart
 * sets. _dashes uses no clock state and cuts the painter's arms into pieces.
 */
#include "app/widgets/logos/zel_avatar/zel_orbit_clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace korvel::app {

namespace {

using Row = std::optional<ZelOrbitAnim>;
using StateRow = std::array<Row, kZelOrbitChannelCount>;

// Indices into kZelOrbitChannels, so the two must change together. kArm0 and kRefl0 are the first
// of three neighbours: the arms take 1 to 3, the reflections 7 to 9.
constexpr std::size_t kRot = 0;
constexpr std::size_t kArm0 = 1;
constexpr std::size_t kCore = 4;
constexpr std::size_t kTurn = 5;
constexpr std::size_t kWobble = 6;
constexpr std::size_t kRefl0 = 7;
constexpr std::size_t kAura = 10;

// Per state, per channel in kZelOrbitChannels order.
const StateRow& stateRow(ZelOrbitState state) {
  // The delays set the arms a third of a cycle apart: at time 0 after a restart, 1.2 / 3.6 puts
  // arm1 at phase 0.33 and 2.4 / 3.6 puts arm2 at 0.67. The reflections share these periods and
  // delays, so from a restart they keep step with the arms.
  static const StateRow idle = {
      ZelOrbitAnim{"spin", 36, 0},      ZelOrbitAnim{"grow", 3.6, 0},  ZelOrbitAnim{"grow", 3.6, -1.2},
      ZelOrbitAnim{"grow", 3.6, -2.4},  ZelOrbitAnim{"core", 3.6, 0},  ZelOrbitAnim{"turn", 13, 0},
      ZelOrbitAnim{"blob", 4.3, 0},     ZelOrbitAnim{"refl", 3.6, 0},  ZelOrbitAnim{"refl", 3.6, -1.2},
      ZelOrbitAnim{"refl", 3.6, -2.4},  ZelOrbitAnim{"aura", 3.6, 0}};
  static const StateRow listen = {
      std::nullopt,                        ZelOrbitAnim{"eq0", 2.16, 0},   ZelOrbitAnim{"eq1", 1.62, 0},
      ZelOrbitAnim{"eq2", 2.7, 0},         std::nullopt,                   ZelOrbitAnim{"turn", 13, 0},
      ZelOrbitAnim{"blobtalk", 3.06, 0},   ZelOrbitAnim{"refl", 3.06, 0},  ZelOrbitAnim{"refl", 3.06, -1.08},
      ZelOrbitAnim{"refl", 3.06, -1.98},   ZelOrbitAnim{"aura", 3.06, 0}};
  static const StateRow think = {
      ZelOrbitAnim{"spin", 5.76, 0}, ZelOrbitAnim{"run", 1.8, 0},  ZelOrbitAnim{"run", 1.8, 0},
      ZelOrbitAnim{"run", 1.8, 0},   ZelOrbitAnim{"core", 1.8, 0}, ZelOrbitAnim{"turn", 13, 0},
      ZelOrbitAnim{"blob", 2.88, 0}, std::nullopt,                 std::nullopt,
      std::nullopt,                  ZelOrbitAnim{"aura", 1.8, 0}};
  static const StateRow speak = {
      std::nullopt,                       ZelOrbitAnim{"eq0", 2.52, 0},   ZelOrbitAnim{"eq0", 2.52, 0},
      ZelOrbitAnim{"eq0", 2.52, 0},       ZelOrbitAnim{"talk", 2.52, 0},  ZelOrbitAnim{"turn", 13, 0},
      ZelOrbitAnim{"blobtalk", 2.52, 0},  ZelOrbitAnim{"refl", 2.52, 0},  ZelOrbitAnim{"refl", 2.52, 0},
      ZelOrbitAnim{"refl", 2.52, 0},      ZelOrbitAnim{"aura", 2.52, 0}};
  switch (state) {
    case ZelOrbitState::idle: return idle;
    case ZelOrbitState::listen: return listen;
    case ZelOrbitState::think: return think;
    case ZelOrbitState::speak: return speak;
  }
  // Reached only by a value outside the enum.
  return idle;
}

// Each row holds one output value at the moments in `times`, so it must have as many entries;
// _eval indexes both with the same i.
struct Keyframes {
  std::string_view kind;
  std::vector<double> times;
  std::vector<std::vector<double>> rows;
};

const std::vector<Keyframes>& keyframeTable() {
  // Each row ends on the value it starts with, so a cycle wraps from phase 1 to 0 without a jump.
  static const std::vector<Keyframes> table = {
      {"grow", {0, 0.5, 1}, {{100, 38, 100}}},
      {"eq0", {0, 0.2, 0.38, 0.6, 0.8, 1}, {{55, 100, 42, 88, 30, 55}}},
      {"eq1", {0, 0.25, 0.5, 0.75, 1}, {{80, 35, 100, 50, 80}}},
      {"eq2", {0, 0.3, 0.55, 0.78, 1}, {{40, 92, 28, 100, 40}}},
      {"core", {0, 0.25, 0.5, 0.75, 1}, {{1, 1.1, 1.2, 1.05, 1}, {1, 1.03, 1.16, 1.12, 1}, {0, 18, 0, -16, 0}}},
      {"talk",
       {0, 0.2, 0.38, 0.6, 0.8, 1},
       {{1, 1.3, 1.02, 1.2, 0.96, 1}, {1, 1.2, 1.08, 1.26, 0.92, 1}, {0, 14, 0, -12, 0, 0}}},
      {"blob", {0, 0.5, 1}, {{1.03, 0.976, 1.03}, {0.972, 1.028, 0.972}}},
      {"blobtalk",
       {0, 0.2, 0.38, 0.6, 0.8, 1},
       {{1.02, 1.05, 0.985, 0.955, 1.01, 1.02}, {0.985, 0.96, 1.02, 1.05, 0.99, 0.985}}},
      {"refl", {0, 0.5, 1}, {{1, 0.3, 1}}},
      {"aura", {0, 0.5, 1}, {{0.55, 1, 0.55}}},
  };
  return table;
}

// The ease-in-out cubic Bézier curve with control points (0.42, 0) and (0.58, 1), as y of x.
double easeInOut(double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  constexpr double x1 = 0.42, x2 = 0.58;
  const auto curveX = [&](double s) { return 3 * x1 * s * (1 - s) * (1 - s) + 3 * x2 * s * s * (1 - s) + s * s * s; };
  const auto curveY = [](double s) { return 3 * s * s * (1 - s) + s * s * s; };
  // x(s) rises monotonically on [0, 1]: bisection finds s to well below a pixel's worth.
  double lo = 0, hi = 1;
  // Forty halvings narrow s to about 1e-12. The curve is symmetric, so x = 0.5 gives 0.5.
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    (curveX(mid) < x ? lo : hi) = mid;
  }
  return curveY((lo + hi) / 2);
}

double seconds(time::Duration elapsed) {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()) / 1000000.0;
}

double firstOr(const std::vector<double>& values, double fallback) { return values.empty() ? fallback : values[0]; }

}  // namespace

std::optional<ZelOrbitAnim> zelOrbitAnim(ZelOrbitState state, std::size_t channel) {
  if (channel >= kZelOrbitChannelCount) return std::nullopt;
  return stateRow(state)[channel];
}

void ZelOrbitClock::restart(ZelOrbitState state) {
  _state = state;
  const StateRow& row = stateRow(state);
  for (std::size_t c = 0; c < kZelOrbitChannelCount; ++c) {
    _starts[c] = 0;
    _kinds[c] = row[c] ? row[c]->kind : std::string_view();
  }
}

void ZelOrbitClock::switchTo(ZelOrbitState state, time::Duration elapsed) {
  _state = state;
  const double t = seconds(elapsed);
  const StateRow& row = stateRow(state);
  for (std::size_t c = 0; c < kZelOrbitChannelCount; ++c) {
    const std::string_view kind = row[c] ? row[c]->kind : std::string_view();
    // From idle to think, "core" stays "core" and keeps its start, while arm0 goes from "grow" to
    // "run" and starts at t. A channel that falls still gets the empty kind, so it begins afresh
    // when it next moves.
    if (kind != _kinds[c]) _starts[c] = t;
    _kinds[c] = kind;
  }
}

double ZelOrbitClock::phase(std::size_t channel, const ZelOrbitAnim& anim, double t) const {
  const double x = (t - _starts[channel] - anim.delay) / anim.period;
  // floor, unlike truncation, wraps a negative x forward: -0.25 becomes 0.75.
  const double p = x - std::floor(x);
  // Rounding can land a hair below 1 on exactly 1; the phase stays in [0, 1).
  return p >= 1 ? 0 : p;
}

ZelOrbitFrame ZelOrbitClock::frameAt(time::Duration elapsed) const {
  const double t = seconds(elapsed);
  const StateRow& row = stateRow(_state);
  // Dereferences row[c], so it may be called only once the row is known to hold a motion.
  const auto phaseOf = [&](std::size_t c) { return phase(c, *row[c], t); };
  ZelOrbitFrame f;
  const bool thinking = _state == ZelOrbitState::think;
  f.spin = row[kRot] ? -360 * phaseOf(kRot) : 0;
  f.turn = row[kTurn] ? 360 * phaseOf(kTurn) : 0;
  // A gap of 200 leaves room for one piece within the 100 percent of an arm. Thinking's 30 on and
  // 70 off repeat every 100, so sliding the offset by 100 per cycle ends where it began.
  f.dashGap = thinking ? 70 : 200;
  f.dashOffset = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t c = kArm0 + i;
    if (!row[c]) {
      f.armLengths[i] = thinking ? 30 : 100;
    } else if (row[c]->kind == "run") {
      f.armLengths[i] = 30;
      // One offset serves all three arms, so their "run" motions must share period and delay.
      f.dashOffset = -100 * phaseOf(c);
    } else {
      f.armLengths[i] = firstOr(_eval(row[c]->kind, phaseOf(c)), 100);
    }
  }
  if (row[kCore]) {
    const std::vector<double> core = _eval(row[kCore]->kind, phaseOf(kCore));
    // The rows are x scale, y scale and angle; any other count leaves the frame's defaults.
    if (core.size() == 3) {
      f.coreScale = {core[0], core[1]};
      f.coreAngle = core[2];
    }
  }
  if (row[kWobble]) {
    const std::vector<double> wobble = _eval(row[kWobble]->kind, phaseOf(kWobble));
    if (wobble.size() == 2) f.blobScale = {wobble[0], wobble[1]};
  }
  for (std::size_t j = 0; j < 3; ++j) {
    const std::size_t c = kRefl0 + j;
    f.reflections[j] = row[c] ? firstOr(_eval("refl", phaseOf(c)), 1) : 1;
  }
  f.aura = row[kAura] ? firstOr(_eval("aura", phaseOf(kAura)), 1) : 1;
  return f;
}

std::vector<double> _eval(std::string_view kind, double x) {
  const auto& table = keyframeTable();
  const auto it = std::find_if(table.begin(), table.end(), [&](const Keyframes& k) { return k.kind == kind; });
  if (it == table.end()) return {};
  const std::vector<double>& times = it->times;
  const std::size_t n = times.size();
  // Stops at the last segment so that times[i + 1] exists. For "grow" at 0.25, i = 0 and u = 0.5,
  // which eases to 0.5 and gives 100 + (38 - 100) * 0.5 = 69.
  std::size_t i = 0;
  while (i + 2 < n && x > times[i + 1]) ++i;
  const double u = std::clamp((x - times[i]) / (times[i + 1] - times[i]), 0.0, 1.0);
  const double e = easeInOut(u);
  std::vector<double> out;
  out.reserve(it->rows.size());
  for (const std::vector<double>& row : it->rows) out.push_back(row[i] + (row[i + 1] - row[i]) * e);
  return out;
}

std::vector<std::pair<double, double>> _dashes(double length, double gap, double offset) {
  std::vector<std::pair<double, double>> out;
  const double period = length + gap;
  // A period of zero or less would keep the loop below from advancing.
  if (period <= 0 || length <= 0) return out;
  // Starts one period early, so a dash that straddles 0 keeps its visible end. For (30, 70, -90),
  // p is 90, then -10, which clips to (0, 20); the next dash at 90 clips to (90, 100).
  double p = std::fmod(-offset, period);
  if (p < 0) p += period;
  p -= period;
  for (; p < 100; p += period) {
    const double s = std::max(p, 0.0);
    const double e = std::min(p + length, 100.0);
    if (s < e) out.emplace_back(s, e);
  }
  return out;
}

}  // namespace korvel::app
