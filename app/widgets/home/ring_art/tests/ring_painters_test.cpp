// The ring art's painters: their repaint rules, the numbers their frames are drawn from, and
// the art's sizes for a ring box.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "app/widgets/home/ring_art/arc_painter.h"
#include "app/widgets/home/ring_art/globe_painter.h"
#include "app/widgets/home/ring_art/halo_painter.h"
#include "app/widgets/home/ring_art/jelly_painter.h"
#include "app/widgets/home/ring_art/liquid_painter.h"
#include "app/widgets/home/ring_art/ring_art_geometry.h"
#include "app/widgets/home/ring_art/vpn_ring_art.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using Phase = ConnectLabelPhase;
using Painter = std::shared_ptr<const ui::CustomPainter>;

// A NaN is unequal to everything, itself included, so a painter that compares its fields sees a
// change even when both sides were given this same value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One pair of painters and whether moving from the first to the second must repaint. The painters
// are given as factories, so the two sides are separate objects even when their arguments agree;
// the cases ending in "_same" therefore show that values are compared and not addresses.
struct RepaintCase {
  const char* name;
  std::function<Painter()> before;
  std::function<Painter()> after;
  bool repaints;
};

class RingPainterRepaint : public ::testing::TestWithParam<RepaintCase> {};

// The question is put to the new painter, with the old one as its argument. Most cases would pass
// either way round, but this is the direction in which a painter is asked about the one it
// replaces.
TEST_P(RingPainterRepaint, RepaintsOnlyWhenSomethingDrawnChanged) {
  const RepaintCase& c = GetParam();
  EXPECT_EQ(c.after()->shouldRepaint(*c.before()), c.repaints);
}

// Only P is named at the call; the argument types are deduced and the values are copied into the
// closure. That is why the cases spell out std::string and std::optional<std::string>: the closure
// then owns the text, and an empty optional still has a type to deduce.
template <class P, class... Args>
std::function<Painter()> make(Args... args) {
  return [=] { return std::make_shared<const P>(args...); };
}

// The two colours need only be unequal, for the case that changes nothing but the colour.
const ui::Color kGreen{0xFF3DDC84};
const ui::Color kAmber{0xFFFFB454};

// Each case that expects a repaint changes one argument of its pair, so a failure points at the
// one comparison that is missing; halo_not_a_number is the exception, with equal arguments and a
// repaint all the same. The lambda at the end turns the case name into the test's name, so names
// must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Painters, RingPainterRepaint,
    ::testing::Values(
        RepaintCase{"halo_same", make<HaloPainter>(Phase::on, 180.0, 0.3), make<HaloPainter>(Phase::on, 180.0, 0.3), false},
        RepaintCase{"halo_phase", make<HaloPainter>(Phase::on, 180.0, 0.3), make<HaloPainter>(Phase::off, 180.0, 0.3), true},
        RepaintCase{"halo_size", make<HaloPainter>(Phase::on, 180.0, 0.3), make<HaloPainter>(Phase::on, 181.0, 0.3), true},
        RepaintCase{"halo_progress", make<HaloPainter>(Phase::on, 180.0, 0.3), make<HaloPainter>(Phase::on, 180.0, 0.4), true},
        RepaintCase{"halo_not_a_number", make<HaloPainter>(Phase::on, kNaN, 0.3), make<HaloPainter>(Phase::on, kNaN, 0.3), true},
        RepaintCase{"arc_same", make<ArcPainter>(std::string("ON"), kGreen, 90.0, 0.0, false, 1.0),
                    make<ArcPainter>(std::string("ON"), kGreen, 90.0, 0.0, false, 1.0), false},
        // The flat setting alone is not compared.
        RepaintCase{"arc_flat_only", make<ArcPainter>(std::string("ON"), kGreen, 90.0, 0.0, false, 1.0),
                    make<ArcPainter>(std::string("ON"), kGreen, 90.0, 0.0, true, 1.0), false},
        RepaintCase{"arc_text", make<ArcPainter>(std::string("ON"), kGreen, 90.0, 0.0, false, 1.0),
                    make<ArcPainter>(std::string("OFF"), kGreen, 90.0, 0.0, false, 1.0), true},
        RepaintCase{"arc_colour", make<ArcPainter>(std::string("ON"), kGreen, 90.0, 0.0, false, 1.0),
                    make<ArcPainter>(std::string("ON"), kAmber, 90.0, 0.0, false, 1.0), true},
        RepaintCase{"arc_progress", make<ArcPainter>(std::string("ON"), kGreen, 90.0, 0.0, false, 1.0),
                    make<ArcPainter>(std::string("ON"), kGreen, 90.0, 0.5, false, 1.0), true},
        RepaintCase{"arc_radius", make<ArcPainter>(std::string("ON"), kGreen, 90.0, 0.0, false, 1.0),
                    make<ArcPainter>(std::string("ON"), kGreen, 91.0, 0.0, false, 1.0), true},
        RepaintCase{"arc_scale", make<ArcPainter>(std::string("ON"), kGreen, 90.0, 0.0, false, 1.0),
                    make<ArcPainter>(std::string("ON"), kGreen, 90.0, 0.0, false, 0.9), true},
        RepaintCase{"liquid_same", make<LiquidPainter>(Phase::connecting, 0.2), make<LiquidPainter>(Phase::connecting, 0.2), false},
        RepaintCase{"liquid_phase", make<LiquidPainter>(Phase::connecting, 0.2), make<LiquidPainter>(Phase::on, 0.2), true},
        RepaintCase{"liquid_progress", make<LiquidPainter>(Phase::on, 0.2), make<LiquidPainter>(Phase::on, 0.25), true},
        RepaintCase{"jelly_same", make<JellyPainter>(Phase::off, 0.2), make<JellyPainter>(Phase::off, 0.2), false},
        RepaintCase{"jelly_progress", make<JellyPainter>(Phase::off, 0.2), make<JellyPainter>(Phase::off, 0.3), true},
        RepaintCase{"globe_same", make<GlobePainter>(Phase::on, 0.5, std::optional<std::string>("de")),
                    make<GlobePainter>(Phase::on, 0.5, std::optional<std::string>("de")), false},
        RepaintCase{"globe_flag", make<GlobePainter>(Phase::on, 0.5, std::optional<std::string>("de")),
                    make<GlobePainter>(Phase::on, 0.5, std::optional<std::string>("fr")), true},
        RepaintCase{"globe_progress", make<GlobePainter>(Phase::on, 0.5, std::optional<std::string>()),
                    make<GlobePainter>(Phase::on, 0.6, std::optional<std::string>()), true}),
    [](const ::testing::TestParamInfo<RepaintCase>& info) { return std::string(info.param.name); });

// The sizes all derive from the side of the box, and the halo has a second limit of its own: its
// widest ring must still fit the box.
TEST(RingArtGeometry, FollowsTheRingImageInsideItsMargin) {
  // A 260 box holds a 196 ring image.
  const RingArtGeometry box = ringArtGeometry(260);
  // The margin of 32 is taken from both sides: 260 - 2 * 32 = 196.
  EXPECT_DOUBLE_EQ(box.image, 196);
  EXPECT_NEAR(box.art, 172.6, 0.01);
  // The glow is 0.96 of the image's side: 0.96 * 196 = 188.16.
  EXPECT_NEAR(box.glow, 188.16, 1e-9);
  // The disc is 0.86 of the image's side: 0.86 * 196 = 168.56.
  EXPECT_NEAR(box.disc, 168.56, 1e-9);
  // 260 / (1.44 * 196) is below 1: the halo's widest ring is fitted to the box.
  EXPECT_NEAR(box.haloBase, 260 / 1.44, 1e-9);
  // In a small box the margin is room enough: the halo keeps the ring image's side.
  EXPECT_DOUBLE_EQ(ringArtGeometry(200).haloBase, 136);
  // A box of 64 is all margin, and one of 10 would leave 10 - 64 = -54. The sizes stop at 0, so no
  // painter is handed a negative side.
  for (double small : {64.0, 10.0, 0.0}) {
    const RingArtGeometry none = ringArtGeometry(small);
    EXPECT_DOUBLE_EQ(none.image, 0);
    EXPECT_DOUBLE_EQ(none.art, 0);
    EXPECT_DOUBLE_EQ(none.glow, 0);
  }
}

// Pins both halves of the loop for a design and phase. Off stops the liquid and the globe but
// leaves their period at the 5200 ms of on, while the jelly slows to 6000 ms and keeps running.
TEST(RingArtLoop, PeriodAndRunningFollowTheDesignAndPhase) {
  struct Case {
    RingArtDesign design;
    Phase phase;
    int periodMs;
    bool running;
  };
  // Connecting and disconnecting must agree for the jelly, as both count as busy; on and off
  // differ there in the period alone.
  for (const Case& c : {Case{RingArtDesign::jelly, Phase::connecting, 1700, true},
                        Case{RingArtDesign::jelly, Phase::disconnecting, 1700, true},
                        Case{RingArtDesign::jelly, Phase::on, 4600, true},
                        Case{RingArtDesign::jelly, Phase::off, 6000, true},
                        Case{RingArtDesign::liquid, Phase::connecting, 3200, true},
                        Case{RingArtDesign::liquid, Phase::on, 5200, true},
                        Case{RingArtDesign::liquid, Phase::off, 5200, false},
                        Case{RingArtDesign::globe, Phase::connecting, 3600, true},
                        Case{RingArtDesign::globe, Phase::off, 5200, false},
                        Case{RingArtDesign::globe, Phase::on, 5200, true}}) {
    const RingArtLoop loop = ringArtLoop(c.design, c.phase);
    EXPECT_EQ(loop.period.count(), c.periodMs);
    EXPECT_EQ(loop.running, c.running);
  }
}

// At 200 the width is 1.4, which is 0.007 of the size. The same share of 150 would be 1.05, under
// the least width, so 1.2 is expected there.
TEST(HaloPainter, KeepsItsLeastLineWidthAndSpreadsItsBusyRings) {
  EXPECT_DOUBLE_EQ(HaloPainter(Phase::off, 150, 0).baseWidth(), 1.2);
  EXPECT_NEAR(HaloPainter(Phase::off, 200, 0).baseWidth(), 1.4, 1e-12);
  // A busy ring is born at the base diameter, shows fully 0.12 of a loop later and fades as
  // it grows to 1.4 times it.
  EXPECT_DOUBLE_EQ(haloSpreadingRing(180, 0).radius, 90);
  // A ring starts unseen and ends unseen, so nothing jumps when its age wraps from the end of a
  // loop to the start of the next.
  EXPECT_DOUBLE_EQ(haloSpreadingRing(180, 0).opacity, 0);
  EXPECT_NEAR(haloSpreadingRing(180, 0.12).opacity, 0.9, 1e-12);
  // The age stays just short of 1 because a full loop wraps to age 0, where the radius is 90
  // again. Close to the end it nears 90 * 1.4 = 126.
  EXPECT_NEAR(haloSpreadingRing(180, 0.999999).radius, 126, 1e-3);
  EXPECT_NEAR(haloSpreadingRing(180, 0.999999).opacity, 0, 1e-5);
  // Ages wrap: a ring one loop older is the same ring.
  EXPECT_NEAR(haloSpreadingRing(180, 1.3).radius, haloSpreadingRing(180, 0.3).radius, 1e-9);
}

// Covers the two steps of setting text on the arc: splitting it into characters, then finding a
// size at which the run is short enough for its radius.
TEST(ArcPainter, SetsEachCodePointOnItsOwnAndShrinksALongText) {
  // Three ASCII characters and a flag made of two code points give five entries. The flag is split
  // in two, and no code point is cut between its four bytes.
  const std::vector<std::string> letters = arcCharacters("ON \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
  // An ASSERT, since the next line reads index 3 and must not run on a shorter list.
  ASSERT_EQ(letters.size(), 5u);
  EXPECT_EQ(letters[3], "\xF0\x9F\x87\xA9");
  EXPECT_TRUE(arcCharacters("").empty());

  // Ten units of length per unit of size: with a text radius of 100 the run spans 2.45
  // radians at size 24.5, so a size starting at 19 stays.
  const auto length = [](double per) { return [per](double size) { return per * size; }; };
  // At 19 the run is 190 long, which is 190 / 100 = 1.9 radians and within the 2.45 allowed.
  EXPECT_DOUBLE_EQ(arcFontSize(length(10), 100, 1), 19);
  // The scale is held to 0.85..1.15 for the starting size.
  EXPECT_DOUBLE_EQ(arcFontSize(length(1), 100, 2), 19 * 1.15);
  // 20 per unit: the run fits at 12.25 and below; lowered in steps of 0.5 from 19 to 12.
  EXPECT_DOUBLE_EQ(arcFontSize(length(20), 100, 1), 12);
  // Far too long: drawn at 11 even though it spans more.
  EXPECT_DOUBLE_EQ(arcFontSize(length(100), 100, 1), 11);
}

TEST(GlobePainter, AimsAtTheServicesCountryAndKnowsItsLand) {
  const GeoPoint netherlands{52.2, 5.3};
  // No code, an empty code and an unknown code all fall back to the same point, so the globe has
  // somewhere to aim whatever the service carries.
  EXPECT_EQ(globeTarget(std::nullopt), netherlands);
  EXPECT_EQ(globeTarget(std::string()), netherlands);
  EXPECT_EQ(globeTarget(std::string("zz")), netherlands);
  // The look-up ignores case: an upper-case code finds its country just as the lower-case one
  // below does.
  EXPECT_EQ(globeTarget(std::string("DE")), (GeoPoint{51.0, 10.4}));
  EXPECT_EQ(globeTarget(std::string("sg")), (GeoPoint{1.35, 103.8}));

  // Latitude comes first, then longitude. A latitude belongs to the band at or below it, also in
  // the south: -58 goes down to -60, not towards zero to -55.
  EXPECT_TRUE(globeIsLand(-70, 0));
  EXPECT_FALSE(globeIsLand(-62, -70));  // -65 up to -60 is sea
  EXPECT_TRUE(globeIsLand(-58, -70));   // the band of -60
  EXPECT_TRUE(globeIsLand(52, 2));      // bounds included
  EXPECT_FALSE(globeIsLand(85, 0));     // no band above 80's
  EXPECT_FALSE(globeIsLand(45, -130));

  // Angles are in degrees: a quarter of the way along the equator is 90.
  EXPECT_NEAR(globeAngle({0, 0}, {0, 90}), 90, 1e-9);
  // Equal points must give about 0 and not NaN, which EXPECT_NEAR would reject.
  EXPECT_NEAR(globeAngle({10, 20}, {10, 20}), 0, 1e-6);
}

// Checks the numbers behind two painters at chosen moments of the loop, without drawing anything.
TEST(JellyAndLiquid, ShapeAndLevelFollowThePhase) {
  const JellyBell sleeping = jellyBell(Phase::off, 0.7);
  EXPECT_DOUBLE_EQ(sleeping.halfWidth, 0.5);
  EXPECT_DOUBLE_EQ(sleeping.height, 0.3);
  EXPECT_DOUBLE_EQ(sleeping.drop, 0.3);
  EXPECT_DOUBLE_EQ(sleeping.tilt, 0);
  // Busy at the middle of the pulse: contracted and raised.
  const JellyBell pulsing = jellyBell(Phase::connecting, 0.5);
  // The pulsing bell is 0.46 wide to each side against 0.5 asleep, which is the contraction.
  EXPECT_NEAR(pulsing.halfWidth, 0.46, 1e-12);
  EXPECT_NEAR(pulsing.height, 0.36 + 0.09 * 1.3, 1e-12);
  // The drop comes to -0.14. A negative drop lies above the zero point, while the sleeping bell
  // hangs 0.3 below it.
  EXPECT_NEAR(pulsing.drop, 0.02 - 0.16, 1e-12);
  EXPECT_NEAR(jellyBell(Phase::disconnecting, 0.25).tilt, 0.07, 1e-12);

  // Off is empty and on is nearly full. Connecting runs from 0.07 to 0.93, so even its end stays a
  // little under the 0.95 of on.
  EXPECT_DOUBLE_EQ(liquidLevel(Phase::off, 0.5), 0);
  EXPECT_DOUBLE_EQ(liquidLevel(Phase::on, 0.5), 0.95);
  EXPECT_NEAR(liquidLevel(Phase::connecting, 0), 0.07, 1e-12);
  EXPECT_NEAR(liquidLevel(Phase::connecting, 1), 0.93, 1e-12);
}

}  // namespace
}  // namespace korvel::app
