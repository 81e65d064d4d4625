// The last-minute sheet drawn in English and Arabic, on a narrow and a wide window: the last
// minute of a guest's pair route with local direct, and the early bonus offer to a signed-in
// user.

#include <gtest/gtest.h>

#include <string>

#include "app/features/nopay/screens/last_minute/nopay_last_minute_sheet.h"
#include "app/features/nopay/screens/last_minute/tests/last_minute_views.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"

namespace korvel::app {
namespace {

using namespace nopay_sheet_testing;
using namespace last_minute_testing;
using screen_testing::ScreenLook;

struct Shot {
  std::string name;
  NopayHomeView view;
  bool early;
};

TEST(NopayLastMinuteScreensTest, DrawsNarrowAndWideInBothDirections) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const std::vector<Shot> shots = {
      {"nopay_last_minute", runningView(42, {.pair = true, .direct = true}), false},
      {"nopay_last_minute_early", runningView(480, {.signedIn = true}), true},
  };
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    for (const Shot& shot : shots) {
      SCOPED_TRACE(shot.name);
      for (const ui::Size size : {ui::Size{400, 720}, ui::Size{1100, 720}}) {
        takeSheetShot(
            look, size, shot.name,
            [&shot](SheetFixture& f) { showNopayLastMinute(f.home(), f.engine, shot.early).ignore(); },
            [&shot](SheetFixture& f) { f.engine->shown = shot.view; });
      }
    }
  }
}

}  // namespace
}  // namespace korvel::app
