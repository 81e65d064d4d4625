// Flow B's sign-in sheet (its own words, with the time left) drawn in English and Arabic, on a
// narrow and a wide window.

#include <gtest/gtest.h>

#include <memory>

#include "app/features/nopay/flow_b/controller/nopay_flow_b.h"
#include "app/features/nopay/screens/sheets/nopay_signin_sheet.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"

namespace korvel::app {
namespace {

using namespace nopay_sheet_testing;
using screen_testing::ScreenLook;

TEST(NopayFlowBScreensTest, DrawsFlowBsSignInSheetNarrowAndWideInBothDirections) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const SheetOpener running = [](SheetFixture& f) {
    f.engine->shown.flow = NopayFlow::b;
    f.engine->shown.stage = NopayHomeStage::running;
    f.engine->shown.remainingSeconds = 185;
  };
  const SheetOpener open = [](SheetFixture& f) {
    auto flow = std::make_shared<NopayFlowB>(f.engine, NopayHomeCallbacks{});
    showNopaySignin(f.home(), f.engine, flow->_b9(f.texts()), NpRegisterReason::bonus).ignore();
  };
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    takeSheetShot(look, {400, 720}, "nopay_flow_b_signin", open, running);
    takeSheetShot(look, {1100, 720}, "nopay_flow_b_signin", open, running);
  }
}

}  // namespace
}  // namespace korvel::app
