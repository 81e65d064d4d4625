// The test drive's sheets drawn in English and Arabic, on a narrow and a wide window.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/features/nopay/screens/sheets/nopay_notify_ask_sheet.h"
#include "app/features/nopay/screens/sheets/nopay_other_account_sheet.h"
#include "app/features/nopay/screens/sheets/nopay_signin_sheet.h"
#include "app/features/nopay/screens/sheets/nopay_unavailable_sheet.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"

namespace korvel::app {
namespace {

using namespace nopay_sheet_testing;
using screen_testing::ScreenLook;
using Opener = SheetOpener;

// A guest's running trial with 75 s left.
void running(SheetFixture& f) {
  f.engine->shown.stage = NopayHomeStage::running;
  f.engine->shown.remainingSeconds = 75;
}

// Passes running along with every shot, so that the sheets are drawn for the same state of the
// engine.
void take(const ScreenLook& look, ui::Size size, const std::string& name, const Opener& open) {
  takeSheetShot(look, size, name, open, running);
}

// Five sheets in two languages at two widths make twenty pictures. Arabic runs from right to left,
// so it shows mirrored layouts.
TEST(NopaySheetsScreensTest, DrawsNarrowAndWideInBothDirections) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // The name labels the picture and the opener shows the sheet. The futures are ignored because
  // nobody answers these sheets; only the open state is drawn. The used sheet passes true for
  // weekAvailable and so draws its longer-lived offer text, "used_text_week"; busy leaves it at
  // false.
  const std::vector<std::pair<std::string, Opener>> sheets = {
      {"nopay_unavailable_used",
       [](SheetFixture& f) { showNopayUnavailable(f.home(), f.engine, NopayUnavailableKind::used, true).ignore(); }},
      {"nopay_unavailable_busy",
       [](SheetFixture& f) { showNopayUnavailable(f.home(), f.engine, NopayUnavailableKind::busy).ignore(); }},
      {"nopay_signin",
       [](SheetFixture& f) { showNopaySignin(f.home(), f.engine, std::nullopt, NpRegisterReason::keep).ignore(); }},
      {"nopay_other_account", [](SheetFixture& f) { showNopayOtherAccount(f.home(), f.engine).ignore(); }},
      {"nopay_notify_ask", [](SheetFixture& f) { showNopayNotifyAsk(f.home()).ignore(); }},
  };
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    for (const auto& [name, open] : sheets) {
      SCOPED_TRACE(name);
      // Only the width changes between the two shots, so a difference between them comes from the
      // width alone.
      take(look, {400, 720}, name, open);
      take(look, {1100, 720}, name, open);
    }
  }
}

}  // namespace
}  // namespace korvel::app
