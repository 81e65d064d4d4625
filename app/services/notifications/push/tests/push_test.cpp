#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/localization/app_locale.h"
#include "app/services/api/my_api.h"
#include "app/services/notifications/inbox/inbox_unread.h"
#include "app/services/notifications/push/app_badge.h"
#include "app/services/notifications/push/push_permission_gate.h"
#include "app/services/notifications/push/push_registrar.h"
#include "app/services/notifications/push/push_token_source.h"
#include "app/services/notifications/settings/notification_settings_store.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/test_sign_in.h"

namespace korvel::app {
namespace {

using toolkit::async::Future;

constexpr auto signIn = testing::signInForTest;
constexpr auto signOut = testing::signOutForTest;

class PushTest : public testing::AppLoopTest {
 protected:
  PushTest() {
    Preferences::setStorage(storage);
    PushRegistrar::reset();
    NotificationSettingsStore::reset();
  }
  ~PushTest() override {
    if (MyAPI::accessToken) signOut();
    executor.runUntilIdle();
    PushRegistrar::reset();
    AppLocale::update(toolkit::l10n::Locale("en"));
  }

  std::shared_ptr<MemoryPreferencesStorage> storage = std::make_shared<MemoryPreferencesStorage>();
};

TEST_F(PushTest, RegistrationIsANoOpThatWatchesTheAccountOnlyOnceSignedIn) {
  Future<void> signedOut = PushRegistrar::registerIfSignedIn();
  EXPECT_TRUE(signedOut.isReady() && !signedOut.hasError());
  EXPECT_FALSE(PushRegistrar::accountWatchInstalled());
  EXPECT_FALSE(PushRegistrar::supported());
  EXPECT_TRUE(FirebasePushTokenSource::created());

  signIn("acc-1");
  await(PushRegistrar::registerIfSignedIn());
  EXPECT_TRUE(PushRegistrar::accountWatchInstalled());
  EXPECT_TRUE(PushRegistrar::serverOwnedCategories().empty());
  signIn("acc-2");
  await(PushRegistrar::unregister());
  EXPECT_TRUE(PushRegistrar::serverOwnedCategories().empty());
  EXPECT_EQ(PushRegistrar::currentToken(), std::nullopt);
}

TEST_F(PushTest, TheRegistrationLanguageIsEnglishRussianOrChinese) {
  for (const auto& [app, lang] : std::vector<std::pair<std::string, std::string>>{
           {"de", "en"}, {"zh", "zh"}, {"ru", "ru"}, {"ar", "en"}, {"en", "en"}}) {
    SCOPED_TRACE(app);
    AppLocale::update(toolkit::l10n::Locale(app));
    EXPECT_EQ(PushRegistrar::currentLang(), lang);
  }
}

TEST_F(PushTest, WasAskedComesFromThePreferenceElseFromTheAccountsSettings) {
  signIn("acc-1");
  EXPECT_FALSE(await(PushPermissionGate::wasAsked()));
  ASSERT_TRUE(await(NotificationSettingsStore::save(NotificationSettings().copyWith({.permissionRequested = true}),
                                                    /*push=*/false)));
  EXPECT_TRUE(await(PushPermissionGate::wasAsked())) << "the preference is missing; the settings say so";

  signIn("acc-2");
  EXPECT_FALSE(await(PushPermissionGate::wasAsked()));
  await(PushPermissionGate::markAsked());
  EXPECT_EQ(await(Preferences::getInstance())->getBool(PushPermissionGate::kAskedKey), true);
  signIn("acc-3");
  EXPECT_TRUE(await(PushPermissionGate::wasAsked())) << "the mark is the device's, for every account";
}

TEST_F(PushTest, TheVpnHookAsksNothingAndTheBadgeTakesTheUnreadCount) {
  Future<void> connected = PushPermissionGate::onVpnConnected(true);
  Future<void> restored = PushPermissionGate::onVpnConnected();
  EXPECT_TRUE(connected.isReady() && restored.isReady());
  EXPECT_FALSE(PushPermissionGate::instance().busy());

  await(AppBadge::assertNow());
  EXPECT_EQ(AppBadge::lastWritten(), currentInboxUnread());
  Future<void> opened = openSystemNotificationSettings();
  EXPECT_TRUE(opened.isReady() && !opened.hasError());
}

}  // namespace
}  // namespace korvel::app
