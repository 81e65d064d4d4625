// The face's timing: keyframe values and easing, dash pieces along an arm, the frames of
// each state, and what a state switch keeps and restarts.

#include "app/widgets/logos/zel_avatar/zel_orbit_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using Pieces = std::vector<std::pair<double, double>>;

time::Duration at(double seconds) {
  return std::chrono::duration_cast<time::Duration>(std::chrono::duration<double>(seconds));
}

double fraction(double x) { return x - std::floor(x); }

void expectPieces(const Pieces& got, const Pieces& want, const std::string& name) {
  ASSERT_EQ(got.size(), want.size()) << name;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].first, want[i].first, 1e-9) << name << " piece " << i;
    EXPECT_NEAR(got[i].second, want[i].second, 1e-9) << name << " piece " << i;
  }
}

TEST(ZelOrbitEval, KeyframesGiveTheirValuesAndSegmentsEaseBetweenThem) {
  struct Case {
    const char* kind;
    double phase;
    std::vector<double> want;
  };
  const std::vector<Case> cases = {
      {"grow", 0.5, {38}},
      {"grow", 0, {100}},
      {"grow", 1, {100}},
      // Half-way through a segment the symmetric ease is half-way too.
      {"grow", 0.25, {69}},
      {"eq0", 0.2, {100}},
      {"eq0", 0.38, {42}},
      {"eq2", 0.78, {100}},
      {"core", 0.25, {1.1, 1.03, 18}},
      {"talk", 0.6, {1.2, 1.26, -12}},
      {"blob", 0.5, {0.976, 1.028}},
      {"blobtalk", 0, {1.02, 0.985}},
      {"refl", 0.5, {0.3}},
      {"aura", 0.75, {0.775}},
      {"spin", 0.3, {}},
      {"run", 0.3, {}},
      {"nothing", 0.3, {}},
  };
  for (const Case& c : cases) {
    const std::vector<double> got = _eval(c.kind, c.phase);
    ASSERT_EQ(got.size(), c.want.size()) << c.kind << " at " << c.phase;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-6) << c.kind << " at " << c.phase;
  }
  // The ease is slow at the ends of a segment: a tenth of the way in moves far less than a tenth.
  const double early = _eval("grow", 0.05)[0];
  EXPECT_GT(early, 100 - 0.1 * 62);
  EXPECT_LT(early, 100);
}

TEST(ZelOrbitDashes, PiecesOfTheDashPatternAlongAnArm) {
  struct Case {
    const char* name;
    double length, gap, offset;
    Pieces want;
  };
  const std::vector<Case> cases = {
      {"a still arm is drawn from its root", 100, 200, 0, {{0, 100}}},
      {"a shortened arm", 38, 200, 0, {{0, 38}}},
      {"a dash at the root", 30, 70, 0, {{0, 30}}},
      {"a dash on its way", 30, 70, -40, {{40, 70}}},
      {"a dash leaving the tip comes back at the root", 30, 70, -90, {{0, 20}, {90, 100}}},
      {"nothing to draw", 0, 70, 0, {}},
  };
  for (const Case& c : cases) expectPieces(_dashes(c.length, c.gap, c.offset), c.want, c.name);
}

TEST(ZelOrbitClock, EachStatesFrameFollowsItsTable) {
  ZelOrbitClock idle(ZelOrbitState::idle);
  ZelOrbitFrame f = idle.frameAt(at(9));
  EXPECT_NEAR(f.spin, -90, 1e-6) << "a quarter of the 36 s spin";
  EXPECT_NEAR(f.turn, 360 * 9 / 13.0, 1e-6);
  EXPECT_EQ(f.dashGap, 200);
  EXPECT_EQ(f.dashOffset, 0);
  // Arms 1 and 2 run 1.2 s and 2.4 s ahead of arm 0.
  EXPECT_NEAR(f.armLengths[0], _eval("grow", fraction(9 / 3.6))[0], 1e-9);
  EXPECT_NEAR(f.armLengths[1], _eval("grow", fraction(10.2 / 3.6))[0], 1e-9);
  EXPECT_NEAR(f.armLengths[2], _eval("grow", fraction(11.4 / 3.6))[0], 1e-9);
  EXPECT_NEAR(f.reflections[2], _eval("refl", fraction(11.4 / 3.6))[0], 1e-9);

  ZelOrbitClock listen(ZelOrbitState::listen);
  f = listen.frameAt(at(1));
  EXPECT_EQ(f.spin, 0) << "no spin while listening";
  EXPECT_EQ(f.coreScale, (std::pair<double, double>{1, 1}));
  EXPECT_EQ(f.coreAngle, 0);
  EXPECT_NEAR(f.armLengths[1], _eval("eq1", 1 / 1.62)[0], 1e-9);

  ZelOrbitClock think(ZelOrbitState::think);
  f = think.frameAt(at(0.9 * 1.8));
  EXPECT_EQ(f.armLengths, (std::array<double, 3>{30, 30, 30}));
  EXPECT_EQ(f.dashGap, 70);
  EXPECT_NEAR(f.dashOffset, -90, 1e-6);
  EXPECT_EQ(f.reflections, (std::array<double, 3>{1, 1, 1})) << "no reflections pulse while thinking";
  expectPieces(_dashes(f.armLengths[0], f.dashGap, f.dashOffset), {{0, 20}, {90, 100}}, "think at phase 0.9");

  ZelOrbitClock speak(ZelOrbitState::speak);
  f = speak.frameAt(at(0.2 * 2.52));
  EXPECT_NEAR(f.armLengths[0], 100, 1e-6);
  EXPECT_NEAR(f.coreScale.first, 1.3, 1e-6);
  EXPECT_NEAR(f.coreAngle, 14, 1e-6);
}

TEST(ZelOrbitClock, ASwitchRestartsTheChannelsThatChangeKindAndKeepsTheOthers) {
  // idle to listen at 9 s.
  ZelOrbitClock clock(ZelOrbitState::idle);
  const ZelOrbitFrame before = clock.frameAt(at(9));
  clock.switchTo(ZelOrbitState::listen, at(9));
  ZelOrbitFrame f = clock.frameAt(at(9));
  EXPECT_EQ(f.spin, 0) << "the spin stops at once";
  EXPECT_EQ(f.coreScale, (std::pair<double, double>{1, 1}));
  EXPECT_EQ(f.coreAngle, 0);
  EXPECT_NEAR(f.armLengths[0], 55, 1e-9) << "the equaliser starts its cycle at the switch";
  EXPECT_NEAR(f.blobScale.first, 1.02, 1e-9) << "so does the talking wobble";
  EXPECT_NEAR(f.turn, before.turn, 1e-9) << "the turn goes on without a jump";
  EXPECT_EQ(clock.starts()[5], 0);
  EXPECT_NEAR(clock.starts()[1], 9, 1e-9);
  EXPECT_TRUE(clock.kinds()[0].empty());
  EXPECT_NEAR(clock.starts()[7], 0, 1e-9) << "the reflections keep their kind and start";
  EXPECT_NEAR(f.reflections[1], _eval("refl", fraction((9 + 1.08) / 3.06))[0], 1e-9) << "at the new period";

  // idle to think at 9 s: the spin keeps its start and jumps to the faster period's angle.
  ZelOrbitClock thinking(ZelOrbitState::idle);
  thinking.switchTo(ZelOrbitState::think, at(9));
  f = thinking.frameAt(at(9));
  EXPECT_NEAR(f.spin, -360 * fraction(9 / 5.76), 1e-6);
  EXPECT_EQ(f.dashOffset, 0) << "the dashes begin at the roots";
  EXPECT_EQ(f.armLengths, (std::array<double, 3>{30, 30, 30}));
  f = thinking.frameAt(at(9 + 0.5 * 1.8));
  EXPECT_NEAR(f.dashOffset, -50, 1e-6);

  // Back to idle: the spin kind never changed; the arms restart.
  thinking.switchTo(ZelOrbitState::idle, at(20));
  EXPECT_EQ(thinking.starts()[0], 0);
  EXPECT_NEAR(thinking.frameAt(at(20)).armLengths[0], 100, 1e-9);

  // restart puts every channel back at zero.
  thinking.restart(ZelOrbitState::speak);
  for (double start : thinking.starts()) EXPECT_EQ(start, 0);
  EXPECT_EQ(thinking.state(), ZelOrbitState::speak);
}

TEST(ZelOrbitState, TextForm) {
  EXPECT_EQ(toString(ZelOrbitState::idle), "ZelOrbitState.idle");
  EXPECT_EQ(toString(ZelOrbitState::listen), "ZelOrbitState.listen");
  EXPECT_EQ(toString(ZelOrbitState::think), "ZelOrbitState.think");
  EXPECT_EQ(toString(ZelOrbitState::speak), "ZelOrbitState.speak");
}

}  // namespace
}  // namespace korvel::app
