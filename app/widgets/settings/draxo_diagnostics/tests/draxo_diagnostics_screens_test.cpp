// How the Draxo diagnostics sheet looks over a page, in every look: with a journal of a
// Draxo 2 connection (status card, fields, newest first) and with an empty journal.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/draxo/options/draxo_start_options.h"
#include "app/pages/settings_page/openers/draxo_diagnostics_opener.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/settings/draxo_diagnostics/draxo_diagnostics_sheet.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using korvel::testing::fakes::Reply;
using screen_testing::AppScreen;
using screen_testing::screenLooks;
using toolkit::channels::EncodableList;
using toolkit::channels::EncodableValue;

TEST(DraxoDiagnosticsScreensTest, TheSheetWithAJournalAndEmpty) {
  // Each look is captured twice, first with the journal and then with an empty list, and the two
  // rounds go to different screenshot names.
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // The lines are oldest first and differ in shape: "start requested, mode=auto v2=true" ends in
  // fields, the pool line has a time stamp but no fields, and the last line has neither.
  const std::vector<std::string> journal = {
      "12-29 10:00:01.120 start requested, mode=auto v2=true",
      "12-29 10:00:01.480 dial 203.0.113.10:22 ok, rtt_ms=38",
      "12-29 10:00:02.010 carrier ready slot=1 cipher=chacha20-poly1305",
      "12-29 10:00:02.300 pool DRAXO/2 race 2 carriers",
      "12-29 10:00:02.310 protocol DRAXO/2 raced, 2 carriers",
      "dns answer cached for destination.korvel.test",
  };
  for (const auto& look : screenLooks()) {
    for (const bool empty : {false, true}) {
      // The screen comes first because the fake runner and the fake storage both take its
      // executor, and locals are destroyed in reverse order.
      AppScreen screen(look);
      korvel::testing::fakes::FakeRunner runner(screen.tester().executor());
      auto storage = std::make_shared<plugins::FakeSecureStorage>(screen.tester().executor());
      // The mode is seeded before the sheet opens, so the pictures show a stored mode.
      storage->seed("draxo_diagnostic_mode", "d2");
      DraxoStartOptions::configure({.storage = storage});
      DraxoVPNProtocol::configure({.messenger = &runner.appMessenger(), .clock = &screen.tester().executor().clock()});
      EncodableList lines;
      if (!empty) {
        for (const auto& line : journal) lines.emplace_back(line);
      }
      runner.draxo.script("diagnostics", {Reply::value(EncodableValue(lines))});
      ui::BuildContext* page = nullptr;
      screen.show(ui::Builder::create({.builder = [&page](ui::BuildContext& c) {
        page = &c;
        return ui::SizedBox::expand();
      }}));
      // This frame runs the builder that sets page, which is null until then and is dereferenced
      // on the next line.
      screen.tester().pump();
      showDraxoDiagnosticsSheet(*page).ignore();
      screen.tester().idle();
      screen.tester().pumpAndSettle();
      ASSERT_TRUE(ui::find::byKey(ui::ValueKey<std::string>::make(DraxoDiagnosticsSheet::kKey)).exists());
      // Images are awaited before the picture is taken, so that none is missing from it.
      screen.waitForImages();
      screen.screenshot(empty ? "draxo_diagnostics_sheet_empty" : "draxo_diagnostics_sheet");
      screen.expectCleanAssets();
      // The tree is taken down while the services are still configured, and only then are the
      // static configurations, which refer to this round's runner and storage, put back.
      screen.tester().pumpWidget(ui::SizedBox::create({}));
      screen.tester().idle();
      DraxoVPNProtocol::configure({});
      DraxoStartOptions::reset();
    }
  }
}

}  // namespace
}  // namespace korvel::app
