// How the battery saver sheet looks over a page, in every look, with each note it can show
// under its switch row (none, the two reconnects, the next connect) and while applying.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/settings/battery_saver/battery_saver.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using screen_testing::AppScreen;
using screen_testing::screenLooks;

TEST(BatterySaverScreensTest, TheSheetWithEachNote) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Shot {
    const char* name;
    BatterySaverState state;
  };
  const Shot shots[] = {
      {"off", {.enabled = false}},
      {"applying", {.enabled = true, .applying = true}},
      {"reconnected", {.enabled = true, .note = "battery_saver_reconnected"}},
      {"reconnected_off", {.enabled = false, .note = "battery_saver_reconnected_off"}},
      {"next_connect", {.enabled = true, .note = "battery_saver_next_connect"}},
  };
  for (const auto& look : screenLooks()) {
    for (const Shot& shot : shots) {
      AppScreen screen(look);
      ui::BuildContext* page = nullptr;
      screen.show(ui::Builder::create({.builder = [&page](ui::BuildContext& c) {
        page = &c;
        return ui::SizedBox::expand();
      }}));
      screen.tester().pump();
      auto notifier = std::make_shared<BatterySaverNotifier>(shot.state);
      showBatterySaverSheet(*page, [](bool) {}, notifier).ignore();
      screen.tester().pumpAndSettle();
      ASSERT_TRUE(ui::find::byKey(ui::ValueKey<std::string>::make(BatterySaverSheet::kKey)).exists());
      screen.waitForImages();
      screen.screenshot(std::string("battery_saver_sheet_") + shot.name);
      screen.expectCleanAssets();
    }
  }
}

}  // namespace
}  // namespace korvel::app
