// The subscription-blocked dialog: its texts in every language, the management button only
// when there is somewhere to manage, and both buttons closing it. Screenshot:
//
//   test_output/screens/subscription_blocked_<look>.png

#include "app/widgets/checkout/store/subscription_blocked_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using screen_testing::AppScreen;

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// Gives the tests a mounted context to open the dialog from. The builder stores it through `this`,
// so the object must not be copied or moved, and `at` is valid only while `screen` lives.
struct Opener {
  Opener() : screen({"en", 1}, {400, 720}) {
    screen.show(ui::Builder::create({.builder = [this](ui::BuildContext& context) {
      at = &context;
      return ui::SizedBox::create({});
    }}));
  }
  int count(const std::string& name) { return ui::find::byKey(key(name)).count(); }
  // Settles after the tap, so the dialog has finished closing before the test checks the future
  // and looks for its key.
  void tap(const std::string& name) {
    screen.tester().tap(ui::find::byKey(key(name)));
    screen.tester().pumpAndSettle();
  }

  AppScreen screen;
  ui::BuildContext* at = nullptr;
};

TEST(SubscriptionBlockedDialogTest, EveryLanguageHasItsTexts) {
  for (const char* language : {"en", "de", "es", "fr", "id", "it", "pt", "ru", "tr", "zh", "ar", "ur"}) {
    AppScreen screen({language, 1});
    for (const char* textKey : {"auto_renewal", "renewal_autorenew_store_active", "store_manage_subscription", "close"}) {
      // A text that equals its own key means the language has no entry for it. Each language gets
      // its own AppScreen, because the texts are taken from the screen.
      EXPECT_NE(screen.texts()->tr(textKey), textKey) << language << " lacks " << textKey;
    }
  }
}

TEST(SubscriptionBlockedDialogTest, ManagingOrClosingClosesTheDialog) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // `managed` is the expected number of calls of the management callback. The middle row offers
  // the button but taps close, so it must stay at 0; only the last row expects 1.
  struct Case {
    const char* name;
    bool manageable;
    const char* tap;
    int managed;
  } cases[] = {
      {"close without management", false, SubscriptionBlockedDialog::kCloseKey, 0},
      {"close with management", true, SubscriptionBlockedDialog::kCloseKey, 0},
      {"manage", true, SubscriptionBlockedDialog::kManageKey, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opener opener;
    int managed = 0;
    // Stays an empty function when the case is not manageable, the same value the default argument
    // has, and the dialog must then leave out the management button.
    std::function<void()> manage;
    if (c.manageable) manage = [&managed] { ++managed; };
    toolkit::async::Future<void> closed = showSubscriptionBlockedDialog(*opener.at, manage);
    opener.screen.tester().pumpAndSettle();
    ASSERT_EQ(opener.count(SubscriptionBlockedDialog::kKey), 1);
    EXPECT_EQ(ui::find::text(opener.screen.texts()->tr("renewal_autorenew_store_active")).count(), 1);
    EXPECT_EQ(opener.count(SubscriptionBlockedDialog::kManageKey), c.manageable ? 1 : 0);
    // Only the "manage" row takes the screenshot, so the picture is written once and shows both
    // buttons. It has to come before the tap, which closes the dialog.
    if (c.manageable && c.tap == SubscriptionBlockedDialog::kManageKey) opener.screen.screenshot("subscription_blocked");
    opener.tap(c.tap);
    EXPECT_TRUE(closed.isReady());
    EXPECT_EQ(opener.count(SubscriptionBlockedDialog::kKey), 0);
    // An exact count, so a callback that runs twice fails just like one that does not run.
    EXPECT_EQ(managed, c.managed);
  }
}

}  // namespace
}  // namespace korvel::app
