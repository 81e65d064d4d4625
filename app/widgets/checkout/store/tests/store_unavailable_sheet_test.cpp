// The store-unavailable sheet in its two modes: what each shows, where each button leads, and
// that no text of it names a store (this platform has none). Screenshots in English and
// Arabic, phone-sized and wide:
//
//   test_output/screens/store_unavailable_site_<look>.png, store_unavailable_handoff_<look>.png,
//   store_unavailable_in_app_<look>.png, store_unavailable_site_wide_<look>.png

#include "app/widgets/checkout/store/store_unavailable_sheet.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/site/korvel_outbound_links.h"
#include "app/services/site/tests/fake_account.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// Wraps a name in the ValueKey that the finders look up. The sheet's buttons are found this way
// and not by their label, so the lookups work in any language.
ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// Hosts that are not the website's own, so that the launch has no origin to wait for.
constexpr const char* kSignIn = "https://sign-in.example.test/sign-in";
constexpr const char* kOrder = "https://order.example.test/account-page/order?term_months=1";

// A screen with a context to open the sheet from and a browser that records what it opens.
struct Opener {
  // The builder captures `this` and writes the context into `at`, so an Opener must stay where it
  // was built: a copy or a move would leave the callback writing to the old object. The tests
  // dereference `at` right after construction, which relies on show() having built the tree by
  // then.
  explicit Opener(const ScreenLook& look, ui::Size size = {400, 720}) : screen(look, size) {
    screen.show(ui::Builder::create({.builder = [this](ui::BuildContext& context) {
      at = &context;
      return ui::SizedBox::create({});
    }}));
    // The outbound link context is static and keeps only a pointer to this Opener's browser. One
    // Opener may therefore be alive at a time, since a second one would redirect the links of the
    // first.
    KorvelOutboundLinks::setContext({.launcher = &browser});
  }
  // Runs before the members are destroyed, so the static context never points to a browser that is
  // gone. The loops below build a new Opener per case and count on this reset.
  ~Opener() { KorvelOutboundLinks::setContext({}); }

  int count(const std::string& name) { return ui::find::byKey(key(name)).count(); }
  // Settles after the tap, so that the callbacks and the closing animation have finished before
  // the caller checks the future, the launched links or the key counts.
  void tap(const std::string& name) {
    screen.tester().tap(ui::find::byKey(key(name)));
    screen.tester().pumpAndSettle();
  }

  AppScreen screen;
  // Members are initialised in declaration order, so the executor is read after `screen` has been
  // constructed. current() is dereferenced here, so an executor must exist at that point.
  testing::RecordingLauncher browser{*toolkit::async::Executor::current()};
  ui::BuildContext* at = nullptr;
};

// Props without payInApp, which is what makes the sheet show its web site form. Without an
// argument there is no order address, and the handoff button must stay away.
StoreUnavailableSheetProps siteMode(std::optional<std::string> handoff = std::nullopt) {
  return {.methodLabels = {"Card", "PayPal", "Crypto"}, .siteUrl = kSignIn, .productId = "app.korvelvpn.subscription.month",
          .orderHandoffUrl = std::move(handoff)};
}

// Records each call of payInApp. An entry of nullopt means that the call came without a method,
// which differs from an empty list, where no call came at all.
struct InAppChoices {
  std::vector<std::optional<std::string>> chosen;
};

// Starts from the site props with an order address on purpose of contrast: both are set, so a
// handoff button that stays hidden is hidden by the in-app mode and not by a missing address.
StoreUnavailableSheetProps inAppMode(InAppChoices& choices) {
  StoreUnavailableSheetProps props = siteMode(std::string(kOrder));
  props.payMethods = {{"payssion_sbp_ru", "SBP"}, {"stripe_card", "Card"}};
  // Holds `choices` by reference, so the list must live as long as the sheet can call this. The
  // future returned is already complete, so the sheet has no payment to wait for.
  props.payInApp = [&choices](std::optional<std::string> method) {
    choices.chosen.push_back(std::move(method));
    return toolkit::async::makeReadyFuture();
  };
  return props;
}

// Text keys of both modes together, so that the language test covers the sheet without building
// either form. A new text of the sheet has to be added here to be checked.
const char* const kSheetTexts[] = {
    "store_unavailable_title",        "store_unavailable_inapp_title",   "store_unavailable_body",
    "store_unavailable_inapp_body",   "store_unavailable_step_signin",   "store_unavailable_step_pay",
    "store_unavailable_step_back",    "store_unavailable_methods",       "store_unavailable_inapp_methods",
    "store_unavailable_open_site",    "store_unavailable_pay_in_app",    "store_unavailable_close",
};

TEST(StoreUnavailableSheetTest, NoTextNamesAStoreInAnyLanguage) {
  for (const char* language : {"en", "de", "es", "fr", "id", "it", "pt", "ru", "tr", "zh", "ar", "ur"}) {
    AppScreen screen({language, 1});
    for (const char* textKey : kSheetTexts) {
      const std::string text = screen.texts()->tr(textKey);
      // A missing translation is recognised by tr() giving back the key itself, so a text equal to
      // its key counts as lacking.
      EXPECT_NE(text, textKey) << language << " lacks " << textKey;
      // The search is by substring and respects case: "Display" passes, because its "play" is
      // lower case, while a word such as "Playback" would fail.
      for (const char* store : {"Google", "Play", "App Store", "Apple", "Microsoft"}) {
        EXPECT_EQ(text.find(store), std::string::npos) << language << " " << textKey << ": " << text;
      }
    }
  }
}

TEST(StoreUnavailableSheetTest, SiteModeShowsTheStepsAndOpensTheSignInPageOutside) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  Opener opener({"en", 1});
  // The future is kept and not awaited: the test itself has to pump the frames that open and close
  // the sheet, and reads the result with isReady().
  toolkit::async::Future<void> closed = showStoreUnavailableSheet(*opener.at, siteMode());
  opener.screen.tester().pumpAndSettle();
  ASSERT_EQ(opener.count(StoreUnavailableSheet::kKey), 1);
  EXPECT_EQ(ui::find::text(opener.screen.texts()->tr("store_unavailable_step_signin")).count(), 1);
  EXPECT_EQ(ui::find::text("PayPal").count(), 1);
  EXPECT_EQ(opener.count(StoreUnavailableSheet::kHandoffKey), 0) << "no order, no handoff";
  EXPECT_EQ(opener.count(StoreUnavailableSheet::kPayInAppKey), 0);

  opener.tap(StoreUnavailableSheet::kOpenSiteKey);
  // Compares the whole list, so a second launch or another address fails as well as no launch.
  EXPECT_EQ(opener.browser.launched, std::vector<std::string>{kSignIn});
  EXPECT_TRUE(closed.isReady()) << "the sheet closes once the browser took the link";
}

// Three cases around one rule: an address in site mode gives the button, an address of only spaces
// and a tab counts as none, and in-app mode hides the button even with an address.
TEST(StoreUnavailableSheetTest, TheOrderHandoffShowsOnlyForAnAddressInSiteMode) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Case {
    const char* name;
    std::optional<std::string> handoff;
    bool inApp;
    int buttons;
  } cases[] = {
      {"address", std::string(kOrder), false, 1},
      {"blank address", std::string("  \t"), false, 0},
      {"pay in app", std::string(kOrder), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opener opener({"en", 1});
    InAppChoices choices;
    // In the in-app case the handoff of the row is not read, because inAppMode() sets the same
    // order address itself.
    StoreUnavailableSheetProps props = c.inApp ? inAppMode(choices) : siteMode(c.handoff);
    toolkit::async::Future<void> closed = showStoreUnavailableSheet(*opener.at, std::move(props));
    opener.screen.tester().pumpAndSettle();
    ASSERT_EQ(opener.count(StoreUnavailableSheet::kHandoffKey), c.buttons);
    // Without a button there is nothing to tap. The sheet is still open here and goes away with
    // this case's Opener.
    if (c.buttons == 0) continue;
    opener.tap(StoreUnavailableSheet::kHandoffKey);
    EXPECT_EQ(opener.browser.launched, std::vector<std::string>{kOrder});
    EXPECT_TRUE(closed.isReady());
  }
}

TEST(StoreUnavailableSheetTest, PayInAppHandsOverTheChosenMethodOrNone) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Case {
    // The key of a method button ends in the method's id, the first half of the payMethods pair,
    // and not in its label: "stripe_card" is tapped, although the button reads "Card".
    std::string tap;
    std::optional<std::string> method;
  } cases[] = {
      {"store-unavailable-pay-stripe_card", "stripe_card"},
      {StoreUnavailableSheet::kPayInAppKey, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tap);
    Opener opener({"en", 1});
    InAppChoices choices;
    toolkit::async::Future<void> closed = showStoreUnavailableSheet(*opener.at, inAppMode(choices));
    opener.screen.tester().pumpAndSettle();
    EXPECT_EQ(ui::find::text(opener.screen.texts()->tr("store_unavailable_step_signin")).count(), 0)
        << "the steps are for the web site only";
    opener.tap(c.tap);
    EXPECT_TRUE(closed.isReady());
    // Expects exactly one call. For the general button the expected list is one nullopt entry, not
    // an empty list, so a button that does nothing fails here.
    EXPECT_EQ(choices.chosen, std::vector<std::optional<std::string>>{c.method});
    EXPECT_TRUE(opener.browser.launched.empty());
  }
}

// Uses in-app mode, where both the payment callback and an order address are present, so the two
// empty lists at the end show that closing triggers neither.
TEST(StoreUnavailableSheetTest, CloseEndsTheSheetWithoutOpeningAnything) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  Opener opener({"ar", 1});
  InAppChoices choices;
  toolkit::async::Future<void> closed = showStoreUnavailableSheet(*opener.at, inAppMode(choices));
  opener.screen.tester().pumpAndSettle();
  opener.tap(StoreUnavailableSheet::kCloseKey);
  EXPECT_TRUE(closed.isReady());
  EXPECT_EQ(opener.count(StoreUnavailableSheet::kKey), 0);
  EXPECT_TRUE(choices.chosen.empty());
  EXPECT_TRUE(opener.browser.launched.empty());
}

TEST(StoreUnavailableSheetTest, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    InAppChoices choices;
    // Built anew for each look, because the props are moved into the sheet below and cannot be
    // used a second time.
    struct Shot {
      const char* name;
      StoreUnavailableSheetProps props;
      ui::Size size;
    } shots[] = {
        {"store_unavailable_site", siteMode(), {400, 720}},
        {"store_unavailable_handoff", siteMode(std::string(kOrder)), {400, 720}},
        {"store_unavailable_in_app", inAppMode(choices), {400, 720}},
        {"store_unavailable_site_wide", siteMode(std::string(kOrder)), {1100, 720}},
    };
    for (Shot& shot : shots) {
      Opener opener(look, shot.size);
      // The sheet is meant to stay open for the screenshot, so its future is dropped explicitly
      // with ignore().
      showStoreUnavailableSheet(*opener.at, std::move(shot.props)).ignore();
      opener.screen.tester().pumpAndSettle();
      // Settling covers the animations; the images are waited for separately, so that the
      // screenshot does not catch the sheet without them.
      opener.screen.waitForImages();
      opener.screen.screenshot(shot.name);
      opener.screen.expectCleanAssets();
    }
  }
}

}  // namespace
}  // namespace korvel::app
