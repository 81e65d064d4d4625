// The language page against the app's own localisation facility: the languages in their
// alphabetical order with the language in use checked, a press that switches, remembers,
// re-plans the reminders and records the change, a press on the language in use that only
// re-plans; and how the page looks in English and Arabic.

#include "app/pages/settings/change_language/change_language_page.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/localization/app_language.h"
#include "app/localization/language_facility.h"
#include "app/main/root/localization_root.h"
#include "app/services/api/my_api.h"
#include "app/services/notifications/scheduler/reminder_scheduler.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/utils/testing/test_sign_in.h"
#include "app/widgets/text_by_icon_button.h"
#include "lib/log/capture.h"
#include "platform/toolkit/l10n/locale_store.h"
#include "platform/toolkit/l10n/localization_controller.h"
#include "platform/toolkit/l10n/translation_loader.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace l10n = toolkit::l10n;
namespace find = ui::find;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Each language's file names the language, so the page's title shows which one is in use.
class NamingLoader final : public l10n::TranslationLoader {
 public:
  // Answers with a ready future, so no real file is needed. For "ar" it parses {"change_language":
  // "language ar"}, and it notes each request in loaded first, so a test can count the loads.
  toolkit::async::Future<l10n::Translations> load(const l10n::Locale& locale) override {
    loaded.push_back(locale.language());
    return toolkit::async::makeReadyFuture(
        l10n::Translations::parse(R"({"change_language": "language )" + locale.language() + R"("})"));
  }
  std::vector<std::string> loaded;
};

class ChangeLanguagePageTest : public ::testing::Test {
 protected:
  ChangeLanguagePageTest() {
    // Process-wide state is reset before the sign-in, so nothing from an earlier test shows
    // through. The controller is initialized and the executor run idle before the first widget is
    // pumped, so the page's first build already has its texts.
    Preferences::setStorage(nullptr);
    MyAPI::reset();
    ReminderScheduler::reset();
    app::testing::signInForTest("owner-1");
    controller.initialize().ignore();
    tester.idle();
    // switchAppLanguage finds its controller through the facility; without this a press would only
    // log a warning and re-plan the reminders.
    LanguageFacility::install(&controller);
    tester.pumpWidget(LocalizationRoot::create(
        {.controller = &controller,
         .child = ui::Navigator::create(
             {.routes = {{"/", [](ui::BuildContext&) { return ChangeLanguagePage::create({}); }}}})}));
    tester.pump();
  }
  ~ChangeLanguagePageTest() override {
    // The page is replaced by an empty box first, so no mounted widget uses the controller during
    // the teardown. The facility was given the address of a fixture member and must be cleared
    // before that member is destroyed.
    tester.pumpWidget(ui::SizedBox::create({}));
    LanguageFacility::install(nullptr);
    ReminderScheduler::reset();
    tester.idle();
    MyAPI::reset();
    Preferences::setStorage(nullptr);
  }

  // The reference points into the widget now in the tree, so read it before the next pump, which
  // may put a new button in its place.
  const TextByIconButtonProps& button(const std::string& code) {
    return tester.widget<TextByIconButton>(find::byKey(key("language_" + code))).props;
  }
  void press(const std::string& code) {
    // The button ignores the task it starts, so the tap alone proves nothing: idle() lets the
    // switch run to its end, and pump() builds the frame with the new check and texts.
    tester.tap(find::byKey(key("language_" + code)));
    tester.idle();
    tester.pump();
  }
  // The language whose button carries the filled check; every other carries the tick.
  std::vector<std::string> checked() {
    std::vector<std::string> codes;
    // Each language is visited, so two checked buttons give two codes and none gives an empty
    // list; comparing with a list of one code catches both.
    for (const AppLanguage& language : AppLanguage::all()) {
      const std::optional<std::string>& asset = button(language.code).trailingAsset;
      if (asset == ChangeLanguagePage::kInUseAsset) {
        codes.push_back(language.code);
      } else {
        EXPECT_EQ(asset, ChangeLanguagePage::kOtherAsset) << language.code;
      }
    }
    return codes;
  }

  app::testing::ScopedConnectionState connection;
  log::ScopedLogCapture logs;
  // The loader and the store are declared before the controller that is built on them, and members
  // are destroyed in reverse order, so both outlive it.
  NamingLoader loader;
  l10n::MemoryLocaleStore store;
  l10n::LocalizationController controller{{.supportedLocales = AppLanguage::supportedLocales()}, loader, store,
                                          l10n::Locale("en")};
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 1100}, .fonts = ui::text_testing::testFontRegistry()}};
  // Declared after the tester whose executor it takes, so the scope ends before the tester is
  // destroyed.
  toolkit::async::Executor::Scope scope{tester.executor()};
};

TEST_F(ChangeLanguagePageTest, TheLanguagesStandInAlphabeticalOrderWithTheOneInUseChecked) {
  std::vector<std::string> shown;
  // Starts above the screen so that the first button passes. Each later top must be strictly
  // greater, so two buttons side by side would fail.
  double top = -1;
  for (const AppLanguage& language : AppLanguage::alphabetical()) {
    const ui::Rect rect = tester.getRect(find::byKey(key("language_" + language.code)));
    EXPECT_GT(rect.top, top) << language.code;
    top = rect.top;
    shown.push_back(language.code);
    EXPECT_EQ(button(language.code).label, language.nativeName);
    EXPECT_TRUE(button(language.code).onPressed) << "every button is enabled";
  }
  EXPECT_EQ(shown.front(), "id") << "Bahasa Indonesia first";
  EXPECT_EQ(shown.back(), "zh") << "Chinese last";
  EXPECT_EQ(checked(), std::vector<std::string>{"en"});
  EXPECT_EQ(find::text("language en").count(), 2u) << "the top bar's title and the heading";
}

TEST_F(ChangeLanguagePageTest, PressingAnotherLanguageSwitchesRemembersReplansAndRecordsIt) {
  // The fixture starts in English, so the switch compares "ar" with "en"; that difference is what
  // lets the change be recorded below.
  press("ar");
  EXPECT_EQ(controller.locale(), l10n::Locale("ar"));
  EXPECT_EQ(store.value(), "ar") << "remembered for the next start";
  EXPECT_EQ(checked(), std::vector<std::string>{"ar"}) << "the page stays, marking the new language";
  EXPECT_EQ(find::text("language ar").count(), 2u);
  EXPECT_TRUE(ReminderScheduler::instance().waiting()) << "the reminders are re-planned in the new language";
  EXPECT_TRUE(logs.containsFragment("setting_changed setting=language value=ar")) << ::testing::PrintToString(logs.formatted());
}

TEST_F(ChangeLanguagePageTest, PressingTheLanguageInUseOnlyReplansTheReminders) {
  // The fixture's start has already loaded texts, so the count is taken just before the press and
  // compared with itself, not with zero.
  const std::size_t loads = loader.loaded.size();
  press("en");
  EXPECT_EQ(controller.locale(), l10n::Locale("en"));
  EXPECT_EQ(loader.loaded.size(), loads) << "nothing is loaded again";
  // The store stays empty although "en" is in use: the start-up locale is not written back, and
  // neither is a press on it.
  EXPECT_EQ(store.value(), std::nullopt) << "nothing chosen";
  EXPECT_TRUE(ReminderScheduler::instance().waiting());
  // Both codes are "en" here, so the event is left out even though the switch itself did not fail.
  EXPECT_FALSE(logs.containsFragment("setting_changed"));
}

// The page as users see it: English and Arabic (right to left), each with its own language
// checked.
TEST(ChangeLanguagePageScreens, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    // Connection state and screen are built anew for each look, so nothing carries over from the
    // one before.
    app::testing::ScopedConnectionState connection;
    screen_testing::AppScreen screen(look, {400, 900});
    screen.show(ChangeLanguagePage::create({}));
    screen.tester().pumpAndSettle();
    // The screenshot is taken only after the images have been waited for, since flags and checks
    // are image assets.
    screen.waitForImages();
    std::cout << "screenshot: " << screen.screenshot("change_language_page") << "\n";
    // The look's own language selects the button, so the Arabic look expects its check on
    // "language_ar" and the English one on "language_en".
    EXPECT_EQ(screen.tester().widget<TextByIconButton>(find::byKey(key("language_" + look.language))).props.trailingAsset,
              ChangeLanguagePage::kInUseAsset);
    screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
