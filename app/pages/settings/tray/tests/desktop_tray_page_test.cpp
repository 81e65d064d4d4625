#include "app/pages/settings/tray/desktop_tray_page.h"

#include <gtest/gtest.h>


#include "app/main/tray_wiring.h"
#include "app/pages/settings/tray/native_menus_locale.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "app/services/api/my_api.h"
#include "app/services/notifications/settings/notification_settings_store.h"
#include "app/utils/testing/access_token_of.h"
#include "app/services/preferences/preferences_storage.h"
#include "app/services/tray/desktop_tray.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "platform/plugins/tray/sim_tray_icon.h"
#include "platform/plugins/window_manager/sim_window_manager.h"
#include "platform/toolkit/l10n/translations.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;

std::shared_ptr<const toolkit::l10n::Localizations> texts(const char* language, const char* title) {
  std::string json = R"({
    "tray_settings": ")" + std::string(title) + R"(",
    "tray_intro": "Choose how KorvelVPN lives in the system tray.",
    "tray_icon": "Show tray icon", "tray_close": "Close to tray",
    "tray_close_hint": "The close button hides the window; quit from the tray menu.",
    "tray_minimize": "Minimise to tray", "tray_autostart": "Start with Windows",
    "tray_start_hidden": "Start hidden", "tray_start_hidden_hint": "When started at sign-in, stay in the tray.",
    "tray_alerts": "Connection alerts", "tray_alerts_hint": "Notify when the VPN connects or drops.",
    "tray_unavailable": "The tray icon is not available on this desktop.", "tray_quit": "Quit",
    "tray_device_only": "These settings apply to this computer only.",
    "tray_operation_failed": "Tray operation failed", "tray_open": "Open KorvelVPN"})";
  const auto t = toolkit::l10n::Translations::parse(json);
  return std::make_shared<const toolkit::l10n::Localizations>(toolkit::l10n::Locale(language), t,
                                                               toolkit::l10n::Locale("en"), t);
}

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

// Memory storage whose writes the test can hold and then answer.
class HeldStorage final : public PreferencesStorage {
 public:
  toolkit::async::Future<json::Json> getAll() override { return memory.getAll(); }
  toolkit::async::Future<bool> setValue(std::string key, json::Json value) override {
    if (held) return held->future();
    return memory.setValue(std::move(key), std::move(value));
  }
  toolkit::async::Future<bool> remove(std::string key) override { return memory.remove(std::move(key)); }
  toolkit::async::Future<bool> clear() override { return memory.clear(); }
  MemoryPreferencesStorage memory;
  std::optional<toolkit::async::Completer<bool>> held;
};

class DesktopTrayPageTest : public ::testing::Test {
 protected:
  DesktopTrayPageTest() {
    Preferences::setStorage(storage);
    MyAPI::accessToken = testing::accessTokenOf("acc-1");
    // The app's wired steps (its quit dialog among them), with the status and autostart scripted.
    DesktopTrayServices s = wiredTrayServices();
    s.status = [this] { return toolkit::async::makeReadyFuture(status); };
    s.autostartEnabled = [] { return toolkit::async::makeReadyFuture(false); };
    s.applyAutostart = [this](bool) -> toolkit::async::Future<void> {
      if (autostartAnswer) return autostartAnswer->future();
      return toolkit::async::makeReadyFuture();
    };
    DesktopTray::configure(
        {.executor = &tester.executor(), .tray = icon, .windows = window, .assetsPath = "/a", .services = s});
  }
  ~DesktopTrayPageTest() override {
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
    DesktopTray::resetInstance();
    MyAPI::accessToken.reset();
    Preferences::setStorage(nullptr);
  }

  void start() {
    auto init = DesktopTray::instance().initialize({});
    tester.executor().advanceUntil([&] { return init.isReady(); }, 5s);  // bounds are read 50 ms apart
    ASSERT_TRUE(init.isReady());
    tester.executor().advance(1s);  // the first status poll
  }

  void show(std::shared_ptr<const toolkit::l10n::Localizations> t = texts("en", "Tray settings")) {
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = std::move(t),
         .child = ui::SnackBarMessenger::create({.child = NativeMenusLocale::create({.child = DesktopTrayPage::create({})})})}));
    tester.pump();
  }

  const ui::Switch& toggle(const char* name) { return tester.widget<ui::Switch>(find::byKey(key(name))); }
  bool enabled(const char* name) { return static_cast<bool>(toggle(name).props.onChanged); }

  testing::ScopedConnectionState controller;
  std::shared_ptr<HeldStorage> storage = std::make_shared<HeldStorage>();
  ui::WidgetTester tester{ui::WidgetTesterOptions{.fonts = ui::text_testing::testFontRegistry()}};
  std::shared_ptr<plugins::SimTrayIcon> icon = std::make_shared<plugins::SimTrayIcon>(tester.executor());
  std::shared_ptr<plugins::SimWindowManager> window = std::make_shared<plugins::SimWindowManager>(tester.executor());
  std::optional<toolkit::async::Completer<void>> autostartAnswer;
  ConnectionStatus status = ConnectionStatus::disconnected;
};

TEST_F(DesktopTrayPageTest, ShowsTheSettings) {
  start();
  show();
  EXPECT_EQ(find::text("Tray settings").count(), 1u);
  EXPECT_TRUE(toggle("tray_icon").props.value);
  EXPECT_TRUE(toggle("tray_close").props.value);
  EXPECT_FALSE(toggle("tray_minimize").props.value);
  EXPECT_TRUE(toggle("tray_alerts").props.value);
  for (const char* name : {"tray_icon", "tray_close", "tray_minimize", "tray_autostart", "tray_alerts"}) {
    EXPECT_TRUE(enabled(name)) << name;
  }
  EXPECT_FALSE(enabled("tray_start_hidden")) << "autostart is off";
  EXPECT_EQ(find::text("These settings apply to this computer only.").count(), 1u);
  EXPECT_EQ(find::text("The tray icon is not available on this desktop.").count(), 0u);
}

TEST_F(DesktopTrayPageTest, IconOffTurnsOffAndDisablesItsDependents) {
  start();
  show();
  tester.tap(find::byKey(key("tray_minimize")));
  tester.pump();
  EXPECT_TRUE(DesktopTray::instance().settings().minimize());
  tester.tap(find::byKey(key("tray_icon")));
  tester.pump();
  EXPECT_FALSE(DesktopTray::instance().settings().icon());
  for (const char* name : {"tray_close", "tray_minimize", "tray_start_hidden"}) {
    EXPECT_FALSE(toggle(name).props.value) << name;
    EXPECT_FALSE(enabled(name)) << name;
  }
  tester.tap(find::byKey(key("tray_icon")));
  tester.pump();
  EXPECT_TRUE(enabled("tray_close"));
  EXPECT_TRUE(enabled("tray_minimize"));
}

TEST_F(DesktopTrayPageTest, WhileApplyingEveryTraySwitchIsDisabledButNotAlerts) {
  start();
  show();
  autostartAnswer.emplace(tester.executor());
  tester.tap(find::byKey(key("tray_autostart")));
  tester.pump();
  ASSERT_TRUE(DesktopTray::instance().applying());
  for (const char* name : {"tray_icon", "tray_close", "tray_minimize", "tray_autostart", "tray_start_hidden"}) {
    EXPECT_FALSE(enabled(name)) << name;
  }
  EXPECT_TRUE(enabled("tray_alerts"));
  autostartAnswer->complete();
  tester.pump();
  EXPECT_FALSE(DesktopTray::instance().applying());
  EXPECT_TRUE(toggle("tray_autostart").props.value);
  EXPECT_TRUE(enabled("tray_start_hidden"));
}

TEST_F(DesktopTrayPageTest, WithoutAVisibleIconItOffersQuit) {
  icon->setShellShowsIcons(false);
  start();
  show();
  EXPECT_EQ(find::text("The tray icon is not available on this desktop.").count(), 1u);
  EXPECT_FALSE(enabled("tray_close"));
  tester.tap(find::byKey(key("tray_quit")));
  tester.pump();
  EXPECT_TRUE(window->state().destroyed) << "disconnected: the quit goes through";
}

TEST_F(DesktopTrayPageTest, AlertsSwitchSavesAndAFailedSaveShowsASnackBar) {
  start();
  show();
  tester.tap(find::byKey(key("tray_alerts")));
  tester.pump();
  tester.idle();
  tester.pump();
  EXPECT_FALSE(toggle("tray_alerts").props.value) << "follows the store's reload";
  const NotificationSettings stored = [&] {
    auto f = NotificationSettingsStore::load();
    tester.idle();
    return f.value();
  }();
  EXPECT_FALSE(stored.connection_alerts());
  EXPECT_TRUE(stored.enabled());

  storage->held.emplace(tester.executor());
  tester.tap(find::byKey(key("tray_alerts")));
  tester.pump();
  tester.idle();
  EXPECT_FALSE(enabled("tray_alerts")) << "saving";
  storage->held->complete(false);
  storage->held.reset();
  tester.idle();
  tester.pump(300ms);
  EXPECT_TRUE(enabled("tray_alerts"));
  EXPECT_FALSE(toggle("tray_alerts").props.value) << "the stored value stays";
  EXPECT_EQ(find::text("Tray operation failed").count(), 1u);
}

TEST_F(DesktopTrayPageTest, ATrayErrorIsShownUnderTheCard) {
  start();
  show();
  autostartAnswer.emplace(tester.executor());
  tester.tap(find::byKey(key("tray_autostart")));
  tester.pump();
  autostartAnswer->completeError(std::make_exception_ptr(std::runtime_error("no")));
  tester.pump();
  EXPECT_FALSE(toggle("tray_autostart").props.value) << "rolled back";
  EXPECT_EQ(find::text("tray_operation_failed").count() + find::text("Tray operation failed").count(), 1u);
}

TEST_F(DesktopTrayPageTest, ALanguageChangeRelabelsTheTrayMenuOnce) {
  start();
  show(texts("en", "Tray settings"));
  DesktopTray& tray = DesktopTray::instance();
  const int generation = tray.relabelGeneration();
  const int sent = icon->setContextMenuCalls();
  show(texts("de", "Infobereich"));
  tester.idle();
  EXPECT_EQ(tray.relabelGeneration(), generation + 1);
  EXPECT_EQ(icon->setContextMenuCalls(), sent + 1);
  show(texts("de", "Infobereich"));
  tester.idle();
  EXPECT_EQ(tray.relabelGeneration(), generation + 1) << "the same language again";
  EXPECT_EQ(icon->setContextMenuCalls(), sent + 1);
}

TEST_F(DesktopTrayPageTest, TheAppsTextsReachTheTrayBeforeItStarts) {
  show(texts("en", "Tray settings"));
  start();
  const plugins::TrayMenuItem* open = icon->findItem("open");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->label, "Open KorvelVPN");
}

TEST_F(DesktopTrayPageTest, QuitWhileConnectedAsksOverTheHomeScreen) {
  status = ConnectionStatus::connected;
  start();
  ui::BuildContext* home = nullptr;
  tester.pumpWidget(ui::Localizations::create(
      {.localizations = texts("en", "Tray settings"),
       .child = ui::Navigator::create({.routes = {{"/", [&home](ui::BuildContext&) {
                                                     return ui::Builder::create({.builder = [&home](ui::BuildContext& c) {
                                                       home = &c;
                                                       return ui::SizedBox::create({});
                                                     }});
                                                   }}}})}));
  tester.pump();
  ASSERT_NE(home, nullptr);
  DesktopTray& tray = DesktopTray::instance();
  tray.bind([](std::string) { return toolkit::async::makeReadyFuture(); }, [&home] { return home; });

  auto quit = tray.quit();
  tester.pumpAndSettle();
  EXPECT_EQ(find::text("tray_exit_title").count(), 1u) << "keys show where the test's texts lack them";
  tester.tap(find::text("tray_keep"));
  tester.pumpAndSettle();
  EXPECT_TRUE(quit.isReady());
  EXPECT_FALSE(window->state().visible) << "kept in the tray";
  EXPECT_FALSE(window->state().destroyed);

  quit = tray.quit();
  tester.pumpAndSettle();
  DesktopTray::quitDisconnect = [] { return toolkit::async::makeReadyFuture(); };
  tester.tap(find::byKey(key("tray-disconnect-quit")));
  tester.pumpAndSettle();
  DesktopTray::quitDisconnect = &DesktopTray::_defaultQuitDisconnect;
  EXPECT_TRUE(quit.isReady());
  EXPECT_TRUE(window->state().destroyed);
  tray.unbind();
}

// The page as people see it, in every look, through the app's theme, fonts, artwork and
// shipped texts (with the tray running and, once, without a visible icon).
TEST(DesktopTrayPageScreens, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    for (const bool shellShowsIcons : {true, false}) {
      SCOPED_TRACE(look.name() + (shellShowsIcons ? "" : " without icon"));
      Preferences::setStorage(std::make_shared<MemoryPreferencesStorage>());
      MyAPI::accessToken = testing::accessTokenOf("acc-1");
      {
        screen_testing::AppScreen screen(look);
        ui::WidgetTester& tester = screen.tester();
        auto icon = std::make_shared<plugins::SimTrayIcon>(tester.executor());
        icon->setShellShowsIcons(shellShowsIcons);
        auto window = std::make_shared<plugins::SimWindowManager>(tester.executor());
        DesktopTrayServices services;
        services.status = [] { return toolkit::async::makeReadyFuture(ConnectionStatus::disconnected); };
        services.autostartEnabled = [] { return toolkit::async::makeReadyFuture(false); };
        services.applyAutostart = [](bool) { return toolkit::async::makeReadyFuture(); };
        DesktopTray::configure({.executor = &tester.executor(), .tray = icon, .windows = window,
                                .assetsPath = screen_testing::programAssets(), .services = services});
        auto init = DesktopTray::instance().initialize({});
        tester.executor().advanceUntil([&] { return init.isReady(); }, 5s);
        ASSERT_TRUE(init.isReady());
        tester.executor().advance(1s);
        screen.show(ui::SnackBarMessenger::create(
            {.child = NativeMenusLocale::create({.child = DesktopTrayPage::create({})})}));
        tester.pump();
        screen.waitForImages();
        EXPECT_EQ(find::text(screen.texts()->tr("tray_settings")).count(), 1u);
        screen.screenshot(shellShowsIcons ? "tray_settings_page" : "tray_settings_page_no_icon");
        screen.expectCleanAssets();
        tester.pumpWidget(ui::SizedBox::create({}));
        tester.idle();
        DesktopTray::resetInstance();
      }
      MyAPI::accessToken.reset();
      Preferences::setStorage(nullptr);
    }
  }
}

}  // namespace
}  // namespace korvel::app
