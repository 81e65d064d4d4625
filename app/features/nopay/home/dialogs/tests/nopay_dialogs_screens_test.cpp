// The test drive's dialogs drawn in English and Arabic, on a narrow and a wide window.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/features/nopay/home/dialogs/nopay_dialogs.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"

namespace korvel::app {
namespace {

using namespace nopay_sheet_testing;
using screen_testing::ScreenLook;
using Opener = SheetOpener;

// Puts the look first, so the narrow and wide shots of one dialog read as a pair in the loop
// below.
void take(const ScreenLook& look, ui::Size size, const std::string& name, const Opener& open) {
  takeSheetShot(look, size, name, open);
}

TEST(NopayDialogsScreensTest, DrawsNarrowAndWideInBothDirections) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // The openers capture this by reference and call it while a shot is being taken, so it has to
  // live as long as the list below.
  const auto events = [](SheetFixture& f) { return NopayUiEvents(f.engine->sink()); };
  // An opener only starts its dialog and drops the answer. Nobody presses a button in these shots,
  // so there is no answer to wait for.
  const std::vector<std::pair<std::string, Opener>> dialogs = {
      {"nopay_dialog_stop_vpn", [&](SheetFixture& f) { NopayDialogs::stopVpn(f.home(), events(f)).ignore(); }},
      {"nopay_dialog_permission", [&](SheetFixture& f) { NopayDialogs::permission(f.home(), events(f)).ignore(); }},
      {"nopay_dialog_sysext",
       [&](SheetFixture& f) { NopayDialogs::sysext(f.home(), events(f), NopaySysextIssue::approval).ignore(); }},
  };
  // Two languages, three dialogs and two widths make 12 shots.
  for (const ScreenLook& look : {ScreenLook{"en", 1}, ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    for (const auto& [name, open] : dialogs) {
      SCOPED_TRACE(name);
      take(look, {400, 720}, name, open);
      take(look, {1100, 720}, name, open);
    }
  }
}

}  // namespace
}  // namespace korvel::app
