// Flow A's ended page drawn in English and Arabic, on a narrow and a wide window: a pair
// route with everything checked and the bonus on offer, and a traffic cap reached while the
// user was away with nothing checked and no prices; narrow, wide, and narrow at full length.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/features/nopay/flow_bc/page_top/tests/page_fixture.h"
#include "app/features/nopay/screens/ended/nopay_ended_page.h"

namespace korvel::app {
namespace {

using namespace nopay_page_testing;
using screen_testing::ScreenLook;

NopayHomeView proved() {
  using Cat = NopayCheckCategory;
  NopayHomeView v = asPair(withChips(endedView(), {{Cat::foreign, NopayChipState::ok},
                                                   {Cat::video, NopayChipState::ok},
                                                   {Cat::social, NopayChipState::ok},
                                                   {Cat::localDirect, NopayChipState::ok}}));
  v.localDirect = true;
  v.bonusAvailable = true;
  return v;
}

NopayHomeView bare() {
  NopayHomeView v = endedView();
  v.exit = {};
  v.prices.reset();
  return v;
}

TEST(NopayEndedScreensTest, DrawsNarrowAndWideInBothDirections) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Shot {
    std::string name;
    std::function<NopayHomeView()> view;
    NopayEndInfo end;
  };
  const std::vector<Shot> shots = {
      {"nopay_ended_a", proved, end("expired", false, 754)},
      {"nopay_ended_a_cap", bare, end("traffic_cap", true)},
  };
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    for (const Shot& shot : shots) {
      SCOPED_TRACE(shot.name);
      for (const auto& [size, suffix] : kShotSizes) {
        takeSheetShot(
            look, size, shot.name + suffix,
            [&shot](SheetFixture& f) { showNopayEndedPage(f.home(), f.engine, shot.end).ignore(); },
            [&shot](SheetFixture& f) { f.engine->shown = shot.view(); });
      }
    }
  }
}

}  // namespace
}  // namespace korvel::app
