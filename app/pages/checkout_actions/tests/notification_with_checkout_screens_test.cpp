// A notice about plans with its checkout button in the notice sheet, as people see it in
// English and Arabic.

#include <gtest/gtest.h>

#include <iostream>

#include "app/pages/announcements/sheet/notification_sheet.h"
#include "app/pages/checkout_actions/notification_with_checkout.h"
#include "app/services/api/my_api.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

// Shows the sheet once per screen look and saves a picture of each, checking the button, the
// closing and the assets on the way.
TEST(NotificationWithCheckoutScreens, APlansNoticeWithItsButton) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    screen_testing::AppScreen screen(look, ui::Size{400, 520});
    const auto texts = screen.texts();
    // The lambda keeps its own copy of the texts handle. The hook has to be in place before the
    // sheet is presented, or its label would not come from this look's texts.
    MyAPI::hooks().translate = [texts](std::string_view key) { return texts->tr(std::string(key)); };
    screen.show(ui::ColoredBox::create({.color = KorvelPalette::base, .child = ui::SizedBox::expand()}));
    screen.tester().pump();
    // The coloured box stands in for the page underneath, and its element is the context the sheet
    // opens from.
    ui::BuildContext& page = screen.tester().element(find::byType<ui::ColoredBox>());
    toolkit::async::Future<void> shown = presentNotificationWithCheckout(
        page, {.body = texts->tr("notice_action_plans") + " — 30%", .categoryName = "onboarding", .payload = "catalog",
               .kind = "reminder", .title = "KorvelVPN", .local = true});
    // Lets the opening finish, so the picture shows the sheet at rest.
    screen.tester().pumpAndSettle();
    EXPECT_EQ(screen.tester().elements(find::byKey(ui::ValueKey<std::string>::make(kNoticeSheetActionKey))).size(), 1u);
    std::cout << "screenshot: " << screen.screenshot("notice_with_checkout_plans") << "\n";
    ui::Navigator::of(page).pop();
    screen.tester().pumpAndSettle();
    // Closing the sheet is what completes the future, so this is checked after the pop has
    // settled.
    EXPECT_TRUE(shown.isReady());
    screen.expectCleanAssets();
    // The hook would outlive this pass, so it is cleared before the next look or another test.
    MyAPI::hooks().translate = nullptr;
  }
}

}  // namespace
}  // namespace korvel::app
