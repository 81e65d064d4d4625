// The flow B/C ended page drawn in English and Arabic, narrow, wide and at full length: flow
// C with its speed and the second stage on offer, and flow B for a pair with the quiz's route
// and the home-country sites.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/features/nopay/flow_bc/ended/nopay_bc_ended_page.h"
#include "app/features/nopay/flow_bc/page_top/tests/page_fixture.h"

namespace korvel::app {
namespace {

using namespace nopay_page_testing;
using screen_testing::ScreenLook;
using Cat = NopayCheckCategory;

NopayHomeView flowC() {
  NopayHomeView v = withBc(withChips(endedView(), {{Cat::foreign, NopayChipState::ok}, {Cat::video, NopayChipState::ok}}),
                           NopayBcView{.flow = NopayFlow::c, .stage2Minutes = 25, .mbps = 87, .stage2Offered = true});
  v.signedIn = true;
  return v;
}

NopayHomeView flowB() {
  NopayQuizAnswers answers;
  answers.purpose = NopayQuizPurpose::speed;
  NopayHomeView v = asPair(withBc(withChips(endedView(), {{Cat::social, NopayChipState::ok}}),
                                  NopayBcView{.flow = NopayFlow::b, .answers = answers}));
  v.localDirect = true;
  return v;
}

TEST(NopayBcEndedScreensTest, DrawsNarrowAndWideInBothDirections) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Shot {
    std::string name;
    std::function<NopayHomeView()> view;
    bool flowC;
  };
  const std::vector<Shot> shots = {{"nopay_ended_c", flowC, true}, {"nopay_ended_b", flowB, false}};
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    for (const Shot& shot : shots) {
      SCOPED_TRACE(shot.name);
      for (const auto& [size, suffix] : kShotSizes) {
        takeSheetShot(
            look, size, shot.name + suffix,
            [&shot](SheetFixture& f) {
              showNopayBcEndedPage(f.home(), f.engine, end("expired", false, 300), shot.flowC).ignore();
            },
            [&shot](SheetFixture& f) { f.engine->shown = shot.view(); });
      }
    }
  }
}

}  // namespace
}  // namespace korvel::app
