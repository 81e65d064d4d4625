#include "app/pages/settings/kill_switch/kill_switch_page.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/services/connection/kill_switch_settings.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "lib/log/capture.h"
#include "platform/toolkit/l10n/translations.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;

std::shared_ptr<const toolkit::l10n::Localizations> texts() {
  const auto t = toolkit::l10n::Translations::parse(R"({
    "kill_switch_nav_title": "Kill switch",
    "kill_switch_description": "Keep this computer behind the VPN.",
    "kill_switch_toggle_label": "Keep the VPN on",
    "kill_switch_no_block_note": "It does not block traffic by itself."})");
  return std::make_shared<const toolkit::l10n::Localizations>(toolkit::l10n::Locale("en"), t,
                                                               toolkit::l10n::Locale("en"), t);
}

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

// Memory storage whose writes can be held, refused or made to fail.
class SettingsStorage final : public PreferencesStorage {
 public:
  enum class Writes { keep, refuse, fail };
  Writes writes = Writes::keep;
  std::optional<toolkit::async::Completer<json::Json>> heldLoad;

  toolkit::async::Future<json::Json> getAll() override {
    if (heldLoad) return heldLoad->future();
    return memory.getAll();
  }
  toolkit::async::Future<bool> setValue(std::string k, json::Json value) override {
    if (writes == Writes::refuse) return toolkit::async::makeReadyFuture(false);
    if (writes == Writes::fail) {
      return toolkit::async::makeFailedFuture<bool>(std::make_exception_ptr(std::runtime_error("disk full")));
    }
    return memory.setValue(std::move(k), std::move(value));
  }
  toolkit::async::Future<bool> remove(std::string k) override { return memory.remove(std::move(k)); }
  toolkit::async::Future<bool> clear() override { return memory.clear(); }
  MemoryPreferencesStorage memory;
};

class KillSwitchPageTest : public ::testing::Test {
 protected:
  KillSwitchPageTest() {
    Preferences::setStorage(storage);
  }
  ~KillSwitchPageTest() override {
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
    Preferences::setStorage(nullptr);
  }

  void show() {
    tester.pumpWidget(ui::Localizations::create({.localizations = texts(), .child = KillSwitchPage::create({})}));
    tester.pump();
  }
  void settle() {
    tester.idle();
    tester.pump();
  }
  bool switchShown() { return tester.widget<ui::Switch>(find::byKey(key("kill-switch-toggle"))).props.value; }
  bool stored() {
    auto f = KillSwitchSettings::isEnabled();
    tester.idle();
    return f.value();
  }

  // Declared first: the page's work that the tester drops at its end may still reach it.
  app::testing::ScopedConnectionState controller;
  log::ScopedLogCapture logs;
  std::shared_ptr<SettingsStorage> storage = std::make_shared<SettingsStorage>();
  ui::WidgetTester tester{ui::WidgetTesterOptions{.fonts = ui::text_testing::testFontRegistry()}};
};

TEST_F(KillSwitchPageTest, OpensLoadingThenWithTheSwitchOffWhenNothingIsStored) {
  storage->heldLoad.emplace(tester.executor());
  show();
  EXPECT_EQ(find::byType<ui::CircularProgressIndicator>().count(), 1u);
  EXPECT_EQ(find::byKey(key("kill-switch-toggle")).count(), 0u);
  storage->heldLoad->complete(json::Json::object());
  storage->heldLoad.reset();
  settle();
  EXPECT_EQ(find::byType<ui::CircularProgressIndicator>().count(), 0u);
  EXPECT_FALSE(switchShown());
  EXPECT_EQ(find::text("Kill switch").count(), 2u) << "the bar's title and the page's";
  EXPECT_EQ(find::text("Keep this computer behind the VPN.").count(), 1u);
  EXPECT_EQ(find::byKey(key("kill-switch-no-block-note")).count(), 1u);
}

TEST_F(KillSwitchPageTest, AStoredSettingShowsOn) {
  storage->memory.setValue(std::string(Preferences::kKeyPrefix) + KillSwitchSettings::kEnabledKey, true).ignore();
  show();
  settle();
  EXPECT_TRUE(switchShown());
}

TEST_F(KillSwitchPageTest, TurningItOnStoresItRecordsItAndStartsTheOnDemandConnect) {
  show();
  settle();
  tester.tap(find::byKey(key("kill-switch-toggle")));
  tester.pump();
  EXPECT_TRUE(switchShown()) << "shown at once";
  settle();
  EXPECT_TRUE(stored());
  EXPECT_TRUE(logs.containsFragment("setting_changed setting=kill_switch value=true"))
      << ::testing::PrintToString(logs.formatted());
  EXPECT_TRUE(logs.containsFragment("[KorvelTrace] on-demand: state=")) << "the on-demand connect ran";
}

TEST_F(KillSwitchPageTest, TurningItOffStartsNothing) {
  storage->memory.setValue(std::string(Preferences::kKeyPrefix) + KillSwitchSettings::kEnabledKey, true).ignore();
  show();
  settle();
  tester.tap(find::byKey(key("kill-switch-tile")));  // the tile toggles like the switch
  settle();
  EXPECT_FALSE(switchShown());
  EXPECT_FALSE(stored());
  EXPECT_TRUE(logs.containsFragment("setting_changed setting=kill_switch value=false"));
  EXPECT_FALSE(logs.containsFragment("on-demand"));
}

TEST_F(KillSwitchPageTest, AValueThatCannotBeStoredFlipsBack) {
  show();
  settle();
  for (SettingsStorage::Writes writes : {SettingsStorage::Writes::refuse, SettingsStorage::Writes::fail}) {
    storage->writes = writes;
    tester.tap(find::byKey(key("kill-switch-toggle")));
    settle();
    EXPECT_FALSE(switchShown()) << "back in its old position";
    EXPECT_FALSE(stored());
  }
  EXPECT_FALSE(logs.containsFragment("on-demand"));
  EXPECT_FALSE(logs.containsFragment("setting_changed"));
}

// The page as people see it, in every look, through the app's theme, fonts, artwork and
// shipped texts.
TEST(KillSwitchPageScreens, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    Preferences::setStorage(std::make_shared<MemoryPreferencesStorage>());
    app::testing::ScopedConnectionState controller;
    {
      screen_testing::AppScreen screen(look);
      screen.show(KillSwitchPage::create({}));
      screen.tester().idle();
      screen.tester().pump();
      screen.waitForImages();
      EXPECT_EQ(find::text(screen.texts()->tr("kill_switch_toggle_label")).count(), 1u);
      screen.screenshot("kill_switch_page");
      screen.expectCleanAssets();
      screen.tester().pumpWidget(ui::SizedBox::create({}));
      screen.tester().idle();
    }
    Preferences::setStorage(nullptr);
  }
}

}  // namespace
}  // namespace korvel::app
