// Screenshots of the power ring with the art of the designs that draw around or inside it,
// off, starting and on.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/home/power_ring.h"
#include "app/widgets/home/ring_art/arc_painter.h"
#include "app/widgets/home/ring_art/globe_painter.h"
#include "app/widgets/home/ring_art/jelly_painter.h"
#include "app/widgets/home/ring_art/liquid_painter.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace screen_testing;

// The phase goes to the ring in all designs; text and colour are used by the arc design alone.
struct PhaseShot {
  ConnectLabelPhase phase;
  const char* name;
  const char* text;
  ui::Color colour;
};

// The colours repeat the values of ringPhaseColour(), so a change there has to be made here too.
const PhaseShot kPhases[] = {{ConnectLabelPhase::off, "off", "OFF", ui::Color(0xFFFFB454)},
                             {ConnectLabelPhase::connecting, "connecting", "CONNECTING", ui::Color(0xFF9DB8F2)},
                             {ConnectLabelPhase::on, "on", "ON", ui::Color(0xFF3DDC84)}};

struct DesignShot {
  VpnStatusDesign design;
  const char* name;
};

// The arc design's text along the ring, as the arc status view sets it.
std::function<ui::WidgetPtr(double)> arcOver(const PhaseShot& shot) {
  // The closure copies shot, so it does not depend on the caller's reference when the ring calls
  // it later.
  return [shot](double side) -> ui::WidgetPtr {
    // For a side of 300 this is 236 * 0.9457 / 2, about 111.6.
    const double radius = (side - 64) * 0.9457 / 2;
    // The loop value is a constant, 0.3 while connecting and 0 otherwise, so the arc text looks
    // the same in each run.
    return ui::CustomPaint::create({.painter = std::make_shared<const ArcPainter>(
                                        shot.text, shot.colour, radius, shot.phase == ConnectLabelPhase::connecting ? 0.3 : 0,
                                        false, side / 300)});
  };
}

TEST(RingArtScreens, EachDesignOffStartingAndOn) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const DesignShot designs[] = {{VpnStatusDesign::halo, "halo"},     {VpnStatusDesign::arc, "arc"},
                                {VpnStatusDesign::globe, "globe"},   {VpnStatusDesign::jelly, "jelly"},
                                {VpnStatusDesign::liquid, "liquid"}, {VpnStatusDesign::ring, "ring"},
                                {VpnStatusDesign::header, "header"}};
  for (const ScreenLook& look : screenLooks()) {
    // Looks in other languages are skipped, which leaves one pass over the designs for each
    // English look.
    if (look.language != "en") continue;
    for (const DesignShot& design : designs) {
      // Each design gets a fresh screen, so no loop or animation carries over. 300 by 900 holds
      // exactly three rings of 300, stacked in the order of kPhases.
      AppScreen screen(look, {300, 900});
      ui::WidgetList rings;
      for (const PhaseShot& shot : kPhases) {
        // The flag code is passed for all designs, though it matters just where a design uses the
        // country. The arc builder is null except for the arc design.
        rings.push_back(ui::SizedBox::create(
            {.width = 300,
             .height = 300,
             .child = PowerRing::create({.phase = shot.phase,
                                         .design = design.design,
                                         .flagCode = std::string("de"),
                                         .arcStatus = design.design == VpnStatusDesign::arc ? arcOver(shot) : nullptr})}));
      }
      screen.show(ui::Column::create({.children = std::move(rings)}));
      // Loops run for ever: a few frames, not a settle.
      screen.waitForImages();
      // Moves time on by a fixed step after the images are in, so that running loops are pictured
      // in motion and not on their first frame.
      screen.tester().pump(std::chrono::milliseconds(700));
      // One ring per phase; a failure here is reported, but the screenshot is still taken.
      EXPECT_EQ(screen.tester().elements(find::byType<PowerRing>()).size(), 3u);
      // The name carries the design, and the three phases share one picture.
      screen.screenshot(std::string("ring_art_") + design.name);
      screen.expectCleanAssets();
    }
  }
}

}  // namespace
}  // namespace korvel::app
