// The local DNS page against the account's stored rules: what it loads, what a save keeps or
// refuses, and what a sign-out while it is open leaves; and how it looks in every language.

#include "app/pages/settings/local_dns/local_dns_page.h"

#include <gtest/gtest.h>

#include "app/services/api/my_api.h"
#include "app/services/draxo/native/windows_local_dns.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/utils/testing/test_sign_in.h"
#include "lib/log/capture.h"
#include "platform/toolkit/l10n/translations.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/tests/editable_text_test_support.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

// The preferences key of owner-1's rules, the account the fixture signs in. Tests that write to
// the raw storage put kKeyPrefix in front; stored() reads through Preferences and leaves it out.
const std::string kKey = "draxo.local_dns.v1.owner-1";

// One short, distinct word per message, so a test can tell the page's outcomes apart by looking
// for the text alone.
std::shared_ptr<const toolkit::l10n::Localizations> texts() {
  const auto t = toolkit::l10n::Translations::parse(R"({
    "local_dns_title": "Local DNS", "local_dns_help": "Help", "local_dns_rules": "Rules", "save": "Save",
    "local_dns_invalid": "Invalid", "local_dns_saved": "Saved", "local_dns_error": "Unavailable"})");
  return std::make_shared<const toolkit::l10n::Localizations>(toolkit::l10n::Locale("en"), t,
                                                               toolkit::l10n::Locale("en"), t);
}

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

class LocalDnsPageTest : public ::testing::Test {
 protected:
  // The storage is swapped in before the sign-in so that the account's work runs on the memory
  // storage, and MyAPI is reset first so nothing carries over from the test before.
  LocalDnsPageTest() {
    Preferences::setStorage(storage);
    MyAPI::reset();
    app::testing::signInForTest("owner-1");
  }
  // The empty box unmounts the page and idle() lets its pending work end while the account and
  // storage still exist; only then are they taken away. The members are still alive while this
  // body runs.
  ~LocalDnsPageTest() override {
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
    MyAPI::reset();
    Preferences::setStorage(nullptr);
  }

  void show() {
    tester.pumpWidget(ui::Localizations::create({.localizations = texts(), .child = LocalDnsPage::create({})}));
    settle();
  }
  // idle() runs the waiting coroutines, which end in setState; pump() then draws the result. The
  // other way round the tree would still show the busy page.
  void settle() {
    tester.idle();
    tester.pump();
  }
  // Reads the controller and not the drawn text, so an empty field gives "" even though a hint is
  // set.
  std::string field() { return tester.widget<ui::TextField>(find::byKey(key("local-dns-rules"))).props.controller->text(); }
  // The page switches both controls from one flag; this is true when both are on, so EXPECT_FALSE
  // alone does not prove that both are off.
  bool enabled() {
    return !tester.widget<ui::TextField>(find::byKey(key("local-dns-rules"))).props.readOnly &&
           tester.widget<ui::FilledButton>(find::byKey(key("local-dns-save"))).props.onPressed != nullptr;
  }
  // Bypasses the page and asks the preferences directly; idle() completes the future before
  // value() is read. No value means nothing was written under the key.
  std::optional<std::string> stored() {
    auto prefs = Preferences::getInstance();
    tester.idle();
    return prefs.value()->getString(kKey);
  }
  void save(const std::string& text) {
    tester.enterText(find::byKey(key("local-dns-rules")), text);
    tester.pump();
    tester.tap(find::byKey(key("local-dns-save")));
    settle();
  }

  // Members are destroyed in reverse order, so the tester goes first and the storage, log capture
  // and connection state outlive it.
  app::testing::ScopedConnectionState controller;
  log::ScopedLogCapture logs;
  std::shared_ptr<MemoryPreferencesStorage> storage = std::make_shared<MemoryPreferencesStorage>();
  ui::WidgetTester tester{ui::WidgetTesterOptions{.fonts = ui::text_testing::testFontRegistry()}};
};

TEST_F(LocalDnsPageTest, TheStoredRulesAreLoadedAndAValidTextIsSaved) {
  // Written before show(), because the page reads the rules once, when it opens.
  storage->setValue(std::string(Preferences::kKeyPrefix) + kKey, "intranet.corp = 10.1.2.3").ignore();
  show();
  EXPECT_EQ(field(), "intranet.corp = 10.1.2.3");
  EXPECT_TRUE(enabled());
  EXPECT_FALSE(find::byKey(key("local-dns-message")).exists());

  // The page passes the text on with its outer blanks, so the trimmed value expected below comes
  // from the storing service.
  save("  lab.home.arpa = 192.168.1.53  ");
  EXPECT_EQ(stored(), "lab.home.arpa = 192.168.1.53");
  EXPECT_TRUE(find::text("Saved").exists());
  EXPECT_TRUE(enabled());
}

// One rule per line: Enter in the field starts the next rule instead of saving.
TEST_F(LocalDnsPageTest, TwoRulesTypedOnTwoLinesAreSaved) {
  show();
  tester.tap(find::byKey(key("local-dns-rules")));
  tester.pump();
  // Sends single keys instead of replacing the text in one go, so that Enter below goes through
  // the field's own multi-line editing.
  auto type = [&](const std::string& text) { ui::editing_testing::typeKeys(tester, text); };
  type("intranet.corp = 10.1.2.3");
  tester.sendKeyEvent(ui::LogicalKey::enter);
  tester.pump();
  type("lab.home.arpa = 192.168.1.53");
  EXPECT_EQ(field(), "intranet.corp = 10.1.2.3\nlab.home.arpa = 192.168.1.53");
  EXPECT_EQ(stored(), std::nullopt) << "Enter does not save";

  tester.tap(find::byKey(key("local-dns-save")));
  settle();
  EXPECT_EQ(stored(), "intranet.corp = 10.1.2.3\nlab.home.arpa = 192.168.1.53");
  EXPECT_TRUE(find::text("Saved").exists());
}

TEST_F(LocalDnsPageTest, AnInvalidTextIsShownAsSuchAndNotSaved) {
  show();
  // Refused by the check in the page's save(), which returns before store() runs, so the key stays
  // without a value.
  save("intranet = 8.8.8.8");
  EXPECT_TRUE(find::text("Invalid").exists());
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_FALSE(find::text("Saved").exists());
}

TEST_F(LocalDnsPageTest, ASignOutWhileOpenClearsAndDisablesThePage) {
  storage->setValue(std::string(Preferences::kKeyPrefix) + kKey, "intranet.corp = 10.1.2.3").ignore();
  show();
  // Signing out changes the account revision, and the page's listener then clears the field and
  // sets the message.
  app::testing::signOutForTest();
  settle();
  EXPECT_EQ(field(), "");
  EXPECT_FALSE(enabled());
  EXPECT_TRUE(find::text("Unavailable").exists());

  // Signing in again as someone else does not bring the page back to life.
  app::testing::signInForTest("owner-2");
  settle();
  EXPECT_FALSE(enabled());
  // Clearing the field on sign-out touches the screen alone; owner-1's rules remain stored for the
  // next sign-in.
  EXPECT_EQ(stored(), "intranet.corp = 10.1.2.3");
}

TEST_F(LocalDnsPageTest, AStoredTextThatNoLongerParsesShowsTheError) {
  storage->setValue(std::string(Preferences::kKeyPrefix) + kKey, "intranet = 10.1.2.3").ignore();
  show();
  EXPECT_EQ(field(), "");
  EXPECT_TRUE(find::text("Unavailable").exists());
  EXPECT_TRUE(enabled()) << "the user can write a valid text over it";
}

// In the shipped texts, left to right and right to left.
TEST(LocalDnsPageScreens, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // No fixture here, so each look builds its own storage and sign-in, and undoes them at the end
  // of the pass.
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    auto storage = std::make_shared<MemoryPreferencesStorage>();
    storage->setValue(std::string(Preferences::kKeyPrefix) + kKey,
                      "intranet.corp = 10.1.2.3, 10.1.2.4\nlab.home.arpa = 192.168.1.53").ignore();
    Preferences::setStorage(storage);
    MyAPI::reset();
    app::testing::signInForTest("owner-1");
    app::testing::ScopedConnectionState controller;
    {
      // The inner block destroys the screen before MyAPI and the storage are reset below.
      screen_testing::AppScreen screen(look);
      screen.show(LocalDnsPage::create({}));
      screen.tester().idle();
      screen.tester().pump();
      screen.waitForImages();
      EXPECT_EQ(find::text(screen.texts()->tr("local_dns_title")).count(), 1u);
      screen.screenshot("local_dns_page");
      screen.expectCleanAssets();
      // Unmounts the page and drains its work while the account is still signed in, as the
      // fixture's destructor does.
      screen.tester().pumpWidget(ui::SizedBox::create({}));
      screen.tester().idle();
    }
    MyAPI::reset();
    Preferences::setStorage(nullptr);
  }
}

}  // namespace
}  // namespace korvel::app
