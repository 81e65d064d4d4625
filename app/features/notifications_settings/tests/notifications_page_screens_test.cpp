// The notifications page as people see it, through the app's theme, fonts and shipped texts,
// left to right and right to left: with the settings as they come, and with a category off
// (the free plan's banner in its not-met look).

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "app/features/notifications_settings/notifications_page.h"
#include "app/services/api/my_api.h"
#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/notifications/scheduler/reminder_scheduler.h"
#include "app/services/notifications/settings/notification_settings_store.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

// Each look runs twice, once with the settings as they come and once with only renewal and
// checkout kept. Preferences, the settings store, the scheduler, the notifier and the account
// token are static, so every pass sets them up afresh and puts them back at the end. Otherwise a
// later look, or another test in the same program, would start from the settings of the broken
// pass.
TEST(NotificationsPageScreens, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    for (const bool broken : {false, true}) {
      SCOPED_TRACE(look.name() + (broken ? " broken" : ""));
      testing::ScopedConnectionState controller;
      Preferences::setStorage(std::make_shared<MemoryPreferencesStorage>());
      NotificationSettingsStore::reset();
      ReminderScheduler::reset();
      LocalNotifier::reset();
      MyAPI::accessToken = testing::accessTokenOf("acc-1");
      MyAPI::accountRevision().raise();
      {
        // The inner braces end the screen's life before the resets below, so no page is still
        // mounted when the stores it reads are cleared.
        screen_testing::AppScreen screen(look, {400, 1500});
        ui::WidgetTester& tester = screen.tester();
        if (broken) {
          // The save must finish before the page is created, because the page is to open with
          // these settings. It is a local save only, with no copy sent to the backend.
          auto saving = NotificationSettingsStore::save(
              NotificationSettings().copyWith({.categories = std::set<ReminderCategory>{ReminderCategory::renewal,
                                                                                       ReminderCategory::checkout}}),
              /*push=*/false);
          tester.idle();
          ASSERT_TRUE(saving.isReady() && saving.value());
        }
        screen.show(NotificationsPage::create({}));
        tester.idle();
        tester.pump();
        screen.waitForImages();
        EXPECT_GE(find::text(screen.texts()->tr("notifications_settings_title")).count(), 1u);
        // No tunnel is started here, so the banner depends on the settings alone: absent with the
        // default ones, present once onboarding and reengagement are missing.
        EXPECT_EQ(find::byKey(ui::ValueKey<std::string>::make(NotificationsPage::kFreeBannerKey)).count(),
                  broken ? 1u : 0u);
        screen.screenshot(broken ? "notifications_settings_page_free_banner" : "notifications_settings_page");
        screen.expectCleanAssets();
        // Swapping the page for an empty box disposes it while the tester can still run whatever
        // its disposal leaves pending.
        tester.pumpWidget(ui::SizedBox::create({}));
        tester.idle();
      }
      ReminderScheduler::reset();
      LocalNotifier::reset();
      NotificationSettingsStore::reset();
      MyAPI::accessToken.reset();
      MyAPI::accountRevision().raise();
      Preferences::setStorage(nullptr);
    }
  }
}

}  // namespace
}  // namespace korvel::app
