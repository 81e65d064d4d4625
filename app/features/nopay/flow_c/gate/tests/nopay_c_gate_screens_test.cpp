// Flow C's gate drawn in English and Arabic, narrow, wide and at full length: with what the
// first stage proved, and with nothing to list.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/features/nopay/flow_bc/page_top/tests/page_fixture.h"
#include "app/features/nopay/flow_c/gate/nopay_c_gate_page.h"

namespace korvel::app {
namespace {

using namespace nopay_page_testing;
using screen_testing::ScreenLook;
using Cat = NopayCheckCategory;

// Mixes the chip states in one list, three ok, one failed and one applied, so a single drawing
// shows how they sit beside each other. The B/C view is added around the view that already has its
// chips.
NopayHomeView proved() {
  return withBc(withChips(endedView(), {{Cat::foreign, NopayChipState::ok},
                                        {Cat::video, NopayChipState::ok},
                                        {Cat::social, NopayChipState::ok},
                                        {Cat::messenger, NopayChipState::failed},
                                        {Cat::localDirect, NopayChipState::applied}}),
                NopayBcView{.flow = NopayFlow::c, .minutes = 5, .stage2Minutes = 25, .mbps = 87});
}

// Has no chips added and leaves stage2Minutes and mbps at their defaults, so the page must lay out
// without the list and the measured speed.
NopayHomeView nothing() { return withBc(endedView(), NopayBcView{.flow = NopayFlow::c, .minutes = 5}); }

TEST(NopayCGateScreensTest, DrawsNarrowAndWideInBothDirections) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Shot {
    std::string name;
    std::function<NopayHomeView()> view;
  };
  // The views are kept as functions, so a fresh one is built whenever a shot sets its engine.
  const std::vector<Shot> shots = {{"nopay_gate_c5", proved}, {"nopay_gate_c5_empty", nothing}};
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    for (const Shot& shot : shots) {
      SCOPED_TRACE(shot.name);
      for (const auto& [size, suffix] : kShotSizes) {
        // The first callback opens the page and drops its future, since the drawing needs no
        // answer from it; the second puts the shot's view into the engine.
        takeSheetShot(
            look, size, shot.name + suffix, [](SheetFixture& f) { showNopayCGatePage(f.home(), f.engine).ignore(); },
            [&shot](SheetFixture& f) { f.engine->shown = shot.view(); });
      }
    }
  }
}

}  // namespace
}  // namespace korvel::app
