// The split-exit views as people see them, in every look: the banner of destinations without
// an exit (with and without its action), the home card of down exits and the pills.

#include <gtest/gtest.h>

#include <iostream>

#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/home/split/split_exit_down_card.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/split_exit/split_exit_parts.h"
#include "app/widgets/split_exit/split_missing_exit_banner.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;

TEST(SplitExitScreens, MissingExitBannersDownCardAndPills) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    screen_testing::AppScreen screen(look);
    auto pill = [](const std::string& label, bool primary, bool action) {
      return Expanded::create({.child = detail::PillButton::create(
                                   {.label = label, .onPressed = action ? std::function<void()>([] {}) : nullptr,
                                    .primary = primary, .height = 38})});
    };
    screen.show(ColoredBox::create({.color = KorvelPalette::base, .child = Padding::create({
        .padding = EdgeInsets::fromLTRB(12, 24, 12, 0),
        .child = Column::create({.children = {
            SplitMissingExitBanner::create({.missing = 2, .onChoose = [] {}, .serviceId = "s1"}),
            SizedBox::create({.height = 12}),
            SplitMissingExitBanner::create({.missing = 2, .serviceId = "s1"}),
            SizedBox::create({.height = 12}),
            SplitExitDownCard::create({.places = {"Paris", "Amsterdam"}, .onDismiss = [] {}, .onOpen = [] {}}),
            SizedBox::create({.height = 12}),
            Row::create({.children = {pill("1", true, true), SizedBox::create({.width = 8}), pill("2", true, false),
                                      SizedBox::create({.width = 8}), pill("3", false, true),
                                      SizedBox::create({.width = 8}), pill("4", false, false)}}),
        }}),
    })}));
    screen.tester().pumpAndSettle();
    screen.waitForImages();
    std::cout << "screenshot: " << screen.screenshot("split_exit_views") << "\n";
    screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
