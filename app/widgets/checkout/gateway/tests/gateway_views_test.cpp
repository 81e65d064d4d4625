// The location-closed dialog, the gateway-unavailable sheet and its hint as users see them, in English
// and Arabic, and the choice each answers for every way out of it.
//
//   test_output/screens/ru_closed_dialog_<look>.png, ru_closed_dialog_none_<look>.png,
//   gateway_unavailable_sheet_<look>.png, gateway_unavailable_sheet_nothing_else_<look>.png,
//   gateway_unavailable_hint_<look>.png

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/checkout/gateway/gateway_unavailable_hint.h"
#include "app/widgets/checkout/gateway/gateway_unavailable_sheet.h"
#include "app/widgets/checkout/gateway/ru_closed_dialog.h"
#include "app/widgets/notice_impression.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// Makes the same kind of key as the widgets do, so a lookup matches by the string alone.
ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// Finland with its city named, the Netherlands with its English name only (Arabic takes the
// country's own name).
RuClosedAnswer twoAlternatives() {
  // The two entries take different paths through label(): Finland has a city and both languages,
  // the Netherlands has neither a city nor an Arabic name. The package ids 31 and 21 end up in the
  // row keys.
  return RuClosedAnswer{.alternatives = {{.groupId = "fi",
                                          .packageId = "31",
                                          .cityId = "hel",
                                          .flag = "fi",
                                          .names = {{"en", "Finland"}, {"ar", "فنلندا"}},
                                          .cityNames = {{"en", "Helsinki"}, {"ar", "هلسنكي"}}},
                                         {.groupId = "nl",
                                          .packageId = "21",
                                          .flag = "nl",
                                          .names = {{"en", "Netherlands"}}}}};
}

// A screen with a context to open things from.
struct Opener {
  // The member initialiser of `at` runs before this body, so the pointer stored by the builder is
  // not overwritten afterwards. The builder captures `this`, so an Opener must stay where it was
  // constructed.
  explicit Opener(const ScreenLook& look) : screen(look) {
    screen.show(ui::Builder::create({.builder = [this](ui::BuildContext& context) {
      // Stored on each build. The tests dereference it straight after construction, so they rely
      // on show() having built the widget by then.
      at = &context;
      return ui::SizedBox::create({});
    }}));
  }
  AppScreen screen;
  ui::BuildContext* at = nullptr;
};

// Runs each way out in a fresh screen and compares the future's result with the table, along with
// the notice reported for the opening.
TEST(RuClosedDialogTest, EveryWayOutAnswersItsChoice) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Case {
    std::string tap;  // empty: outside the dialog
    bool selectable;
    bool anyway;
    // The package id expected in the chosen alternative; nullopt when no alternative is expected.
    std::optional<std::string> package;
    // Whether the future should hold a choice. Cancelling and tapping outside complete it too, but
    // with nullopt.
    bool answered;
  } cases[] = {
      {"ru-closed-alt-21", true, false, "21", true},
      {RuClosedDialog::kAnywayKey, true, true, std::nullopt, true},
      {RuClosedDialog::kCancelKey, true, false, std::nullopt, false},
      {"", true, false, std::nullopt, false},
      {"ru-closed-alt-21", false, false, std::nullopt, false},  // inert rows: the dialog stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tap + (c.selectable ? " selectable" : " inert"));
    Opener opener({"en", 1});
    std::vector<NoticeReport> reports;
    // Collects what the dialog reports during this pass. The lambda refers to a local vector,
    // which is why the reporter is set back to null before a completed pass ends.
    NoticeReports::setReporter([&reports](const NoticeReport& report) { reports.push_back(report); });
    toolkit::async::Future<std::optional<RuClosedChoice>> choice =
        showRuClosedDialog(*opener.at, twoAlternatives(), c.selectable);
    // Lets the opening animation finish, so the lookups and taps below meet the dialog in its
    // final place.
    opener.screen.tester().pumpAndSettle();
    ASSERT_EQ(ui::find::byKey(key(RuClosedDialog::kKey)).count(), 1);
    // Two rows give two chevrons, and the count also shows that nothing else in the dialog is a
    // ui::Icon.
    EXPECT_EQ(ui::find::byType<ui::Icon>().count(), c.selectable ? 2 : 0) << "a chevron only on rows that can be chosen";
    // The card keeps a margin of 24 to the screen's edges, so the point 5, 5 lies outside it.
    if (c.tap.empty()) {
      opener.screen.tester().tapAt({5, 5});
    } else {
      opener.screen.tester().tap(ui::find::byKey(key(c.tap)));
    }
    opener.screen.tester().pumpAndSettle();
    // A tap on an inert row has to leave the dialog open and the future pending. The pass then
    // closes it through the "anyway" button, which shows that inert rows do not disable the rest.
    if (!c.selectable) {
      EXPECT_FALSE(choice.isReady());
      EXPECT_EQ(ui::find::byKey(key(RuClosedDialog::kKey)).count(), 1);
      opener.screen.tester().tap(ui::find::byKey(key(RuClosedDialog::kAnywayKey)));
      opener.screen.tester().pumpAndSettle();
      ASSERT_TRUE(choice.isReady());
      EXPECT_TRUE(choice.value()->acceptClosed) << "buying anyway still works";
      // Needed here as well, because `continue` skips the reset at the end of the loop body.
      NoticeReports::setReporter(nullptr);
      continue;
    }
    ASSERT_TRUE(choice.isReady());
    EXPECT_EQ(choice.value().has_value(), c.answered);
    // value() is itself an optional, so this tests whether a choice was made; the future is
    // already known to be ready.
    if (choice.value()) {
      EXPECT_EQ(choice.value()->acceptClosed, c.anyway);
      // Reduces the optional alternative to an optional package id, so that one comparison covers
      // both a picked row and a choice without an alternative.
      EXPECT_EQ(choice.value()->alternative ? std::optional(choice.value()->alternative->packageId) : std::nullopt, c.package);
    }
    // One opening gives one report, whichever way the dialog was closed.
    ASSERT_EQ(reports.size(), 1u);
    // Spelled out rather than taken from the dialog's constant, so a change of the reported reason
    // shows up as a failure.
    EXPECT_EQ(reports[0].reason, "location_not_open_from_russia");
    EXPECT_EQ(reports[0].severity, "warning");
    EXPECT_EQ(reports[0].presentation, "dialog");
    NoticeReports::setReporter(nullptr);
  }
}

// Checks texts and takes a screenshot for each look, first with alternatives and then without. The
// answers are ignored, as the test above covers them.
TEST(RuClosedDialogTest, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    {
      // The inner block ends this screen before the second one is made for the same look.
      Opener opener(look);
      showRuClosedDialog(*opener.at, twoAlternatives(), true).ignore();
      opener.screen.tester().pumpAndSettle();
      // The rows carry flags, so the screenshot waits until images are loaded.
      opener.screen.waitForImages();
      opener.screen.screenshot("ru_closed_dialog");
      EXPECT_EQ(ui::find::text(opener.screen.texts()->tr("ru_closed_text")).count(), 1);
      // The loop runs over a member of a temporary; binding the range to it keeps the whole
      // temporary alive until the loop ends.
      for (const RuClosedAlternative& alternative : twoAlternatives().alternatives) {
        // Searching below the row's key ties each label to its own row; a plain text search would
        // also pass with the two labels swapped.
        EXPECT_EQ(ui::find::descendant(ui::find::byKey(key("ru-closed-alt-" + alternative.packageId)),
                                       ui::find::text(alternative.label(look.language)))
                      .count(),
                  1)
            << "each row shows its own label: " << alternative.packageId;
      }
      // The check above takes its expectation from label() itself, so these literals pin down what
      // label() has to return: name and city joined by a middle dot.
      EXPECT_EQ(ui::find::text(look.language == "ar" ? "فنلندا · هلسنكي" : "Finland · Helsinki").count(), 1);
      // The fixture has no Arabic name for this country, so the Arabic look shows that a missing
      // translation does not fall back to the English one.
      EXPECT_EQ(ui::find::text(look.language == "ar" ? "هولندا" : "Netherlands").count(), 1);
      // One line per alternative, so two rows show the same text twice.
      EXPECT_EQ(ui::find::text(opener.screen.texts()->tr("location_ru_ok")).count(), 2);
      opener.screen.expectCleanAssets();
    }
    Opener opener(look);
    // A default answer has no alternatives, which selects the other explanatory text and the
    // full-width "anyway" button.
    showRuClosedDialog(*opener.at, RuClosedAnswer{}, true).ignore();
    opener.screen.tester().pumpAndSettle();
    opener.screen.waitForImages();
    opener.screen.screenshot("ru_closed_dialog_none");
    EXPECT_EQ(ui::find::text(opener.screen.texts()->tr("ru_closed_text_none")).count(), 1);
    opener.screen.expectCleanAssets();
  }
}

TEST(GatewayUnavailableSheetTest, EveryChoiceAndEveryWayToCloseIt) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // One more than the sheet shows, so the fourth entry, "stripe_link", proves the limit.
  const std::vector<PaymentMethodLabel> alternatives = {
      {"paypal", "PayPal"}, {"cryptomus", "Crypto"}, {"payssion_sbp_ru", "SBP"}, {"stripe_link", "Link"}};
  enum class Close { tap, outside, drag };
  struct Case {
    Close how;
    std::string tap;
    // The whole expected result; nullopt for the ways that close the sheet without choosing.
    std::optional<GatewayUnavailableChoice> choice;
  } cases[] = {
      {Close::tap, GatewayUnavailableSheet::kRetryKey, GatewayUnavailableChoice{"retry_same_method", "stripe_card", false}},
      {Close::tap, "gateway-alternative-cryptomus", GatewayUnavailableChoice{"other_method", "cryptomus", false}},
      {Close::tap, GatewayUnavailableSheet::kPayOnceKey, GatewayUnavailableChoice{"one_time_same_method", "stripe_card", true}},
      {Close::tap, GatewayUnavailableSheet::kCloseKey, std::nullopt},
      {Close::outside, "", std::nullopt},
      {Close::drag, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tap + " " + std::to_string(static_cast<int>(c.how)));
    Opener opener({"en", 1});
    // A one-time method and a price are passed in each pass, so every button named in the table is
    // present whichever case is running.
    toolkit::async::Future<std::optional<GatewayUnavailableChoice>> choice = showGatewayUnavailableSheet(
        *opener.at, alternatives, "stripe_card", "Card", PaymentMethodLabel{"stripe_card", "Card"}, std::string("9.99 USD"));
    opener.screen.tester().pumpAndSettle();
    ASSERT_EQ(ui::find::byKey(key(GatewayUnavailableSheet::kKey)).count(), 1);
    // With a screen 720 high the cap is 480. Four alternatives and a one-time payment make the
    // list long, and the sheet still has to keep within it.
    EXPECT_LE(opener.screen.tester().getSize(ui::find::byKey(key(GatewayUnavailableSheet::kKey))).height, 720.0 * 2 / 3);
    EXPECT_EQ(ui::find::byKey(key("gateway-alternative-stripe_link")).count(), 0) << "three alternatives at most";
    switch (c.how) {
      case Close::tap: opener.screen.tester().tap(ui::find::byKey(key(c.tap))); break;
      // The sheet lies at the bottom and is at most 480 of 720 high, so the top 240 are outside it
      // and a tap at a height of 5 misses it.
      case Close::outside: opener.screen.tester().tapAt({5, 5}); break;
      case Close::drag:
        // The drag starts on the title because the title lies outside the scroll view. Its 600
        // downwards is more than the sheet's greatest height of 480.
        opener.screen.tester().drag(ui::find::text(opener.screen.texts()->tr("checkout_gateway_unavailable_title",
                                                                            {{"method", "Card"}})),
                                    {0, 600});
        break;
    }
    opener.screen.tester().pumpAndSettle();
    // Each case in this table closes the sheet, so the future has to be complete even where no
    // choice is expected.
    ASSERT_TRUE(choice.isReady());
    // Compares kind, method and the one-time flag together through the defaulted equality; two
    // empty optionals are equal as well.
    EXPECT_EQ(choice.value(), c.choice);
  }
}

// The texts of each button, which one is filled, and the sheet with nothing else to offer.
TEST(GatewayUnavailableSheetTest, TheOptionsReadAndLookAsOffered) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // True when exactly one widget has the key and it is of type T, so a missing or duplicated key
  // gives false. T appears just in the body and cannot be deduced, hence the explicit operator()
  // calls below.
  const auto widgetIs = []<class T>(const std::string& k) {
    const auto found = ui::find::byKey(key(k)).evaluate();
    return found.size() == 1 && dynamic_cast<const T*>(found[0]->widget().get()) != nullptr;
  };
  const auto filled = [&](const std::string& k) { return widgetIs.template operator()<ui::FilledButton>(k); };
  const auto outlined = [&](const std::string& k) { return widgetIs.template operator()<ui::OutlinedButton>(k); };
  struct Case {
    std::string why;
    std::vector<PaymentMethodLabel> alternatives;
    std::optional<PaymentMethodLabel> once;
    std::optional<std::string> price;
    // A translation key, looked up in the test, whereas onceText below is the finished English
    // sentence.
    std::string body;
    // Also says whether the button should exist at all: nullopt means no one-time button.
    std::optional<std::string> onceText;
    std::vector<std::string> filledKeys, outlinedKeys;
  } cases[] = {
      {"once with its price", {{"paypal", "PayPal"}, {"cryptomus", "Crypto"}}, PaymentMethodLabel{"stripe_card", "Card"},
       "9.99 USD", "checkout_gateway_unavailable_body", "Pay 9.99 USD once with Card", {"gateway-pay-once"},
       {"gateway-alternative-paypal", "gateway-alternative-cryptomus"}},
      {"once without a price", {{"paypal", "PayPal"}}, PaymentMethodLabel{"stripe_card", "Card"}, std::nullopt,
       "checkout_gateway_unavailable_body", "Pay once with Card", {"gateway-pay-once"}, {"gateway-alternative-paypal"}},
      {"other methods only", {{"paypal", "PayPal"}, {"cryptomus", "Crypto"}}, std::nullopt, std::nullopt,
       "checkout_gateway_unavailable_body", std::nullopt, {"gateway-alternative-paypal"}, {"gateway-alternative-cryptomus"}},
      {"nothing else", {}, std::nullopt, std::nullopt, "checkout_gateway_all_down", std::nullopt, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Opener opener({"en", 1});
    const toolkit::l10n::Localizations& texts = *opener.screen.texts();
    showGatewayUnavailableSheet(*opener.at, c.alternatives, "stripe_card", "Card", c.once, c.price).ignore();
    opener.screen.tester().pumpAndSettle();
    // Comes first because the next check passes the key through the same tr() as the sheet does,
    // and so could agree with it even if the translation were missing.
    ASSERT_NE(texts.find(c.body), nullptr) << c.body << " is translated";
    EXPECT_TRUE(ui::find::text(texts.tr(c.body)).exists());
    EXPECT_TRUE(ui::find::text("Card is unavailable").exists()) << "the title names the failed method";
    EXPECT_TRUE(ui::find::descendant(ui::find::byKey(key(GatewayUnavailableSheet::kRetryKey)), ui::find::text("Try Card again"))
                    .exists());
    EXPECT_TRUE(ui::find::byKey(key(GatewayUnavailableSheet::kCloseKey)).exists());
    // Checked in both directions: the button has to be there with a text and absent without one.
    EXPECT_EQ(ui::find::byKey(key(GatewayUnavailableSheet::kPayOnceKey)).exists(), c.onceText.has_value());
    if (c.onceText) {
      EXPECT_TRUE(ui::find::descendant(ui::find::byKey(key(GatewayUnavailableSheet::kPayOnceKey)), ui::find::text(*c.onceText))
                      .exists());
    }
    // No case has more than two alternatives, so the limit of three hides none and each one can be
    // required.
    for (const auto& [method, label] : c.alternatives) {
      EXPECT_TRUE(ui::find::descendant(ui::find::byKey(key("gateway-alternative-" + method)),
                                       ui::find::text("Pay with " + label))
                      .exists())
          << method;
    }
    for (const std::string& k : c.filledKeys) EXPECT_TRUE(filled(k)) << k;
    for (const std::string& k : c.outlinedKeys) EXPECT_TRUE(outlined(k)) << k;
    // The totals catch extra buttons that the key lists would miss. The first case expects one
    // filled and two outlined, the last expects none of either; retry and close are other button
    // types and do not count.
    EXPECT_EQ(ui::find::byType<ui::FilledButton>().count(), c.filledKeys.size());
    EXPECT_EQ(ui::find::byType<ui::OutlinedButton>().count(), c.outlinedKeys.size());
    opener.screen.expectCleanAssets();
  }
}

// Takes the fullest and the emptiest sheet in each look, so layout and text direction can be
// compared by eye.
TEST(GatewayUnavailableSheetTest, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    {
      Opener opener(look);
      showGatewayUnavailableSheet(*opener.at, {{"paypal", "PayPal"}, {"cryptomus", "Crypto"}}, "stripe_card", "Card",
                                  PaymentMethodLabel{"stripe_card", "Card"}, std::string("9.99 USD"))
          .ignore();
      opener.screen.tester().pumpAndSettle();
      opener.screen.waitForImages();
      opener.screen.screenshot("gateway_unavailable_sheet");
      opener.screen.expectCleanAssets();
    }
    // The second sheet has no alternatives, no one-time method and no price, which leaves the
    // all-down text, the retry and the close button.
    Opener opener(look);
    showGatewayUnavailableSheet(*opener.at, {}, "stripe_card", "Card", std::nullopt, std::nullopt).ignore();
    opener.screen.tester().pumpAndSettle();
    opener.screen.screenshot("gateway_unavailable_sheet_nothing_else");
    opener.screen.expectCleanAssets();
  }
}

// Tests the hint by itself: a counter stands in for the caller's callback that would reopen the
// sheet.
TEST(GatewayUnavailableHintTest, NamesTheMethodOffersTheOtherWaysAndReopensTheSheet) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    // A small surface is enough, since the hint is a single button and no sheet is opened here.
    AppScreen screen(look, {400, 120});
    int taps = 0;
    screen.show(ui::Center::create({.child = GatewayUnavailableHint::create({.method = "PayPal", .onTap = [&taps] { ++taps; }})}));
    const toolkit::l10n::Localizations& texts = *screen.texts();
    // Makes sure the link's text is translated before it is used to build the expected string.
    ASSERT_NE(texts.find("checkout_gateway_hint_more"), nullptr);
    // The method's message and the link have to read as one text, joined by a spaced middle dot,
    // and sit below the hint's key.
    EXPECT_TRUE(ui::find::descendant(ui::find::byKey(key(GatewayUnavailableHint::kKey)),
                                     ui::find::text(texts.tr("checkout_gateway_hint", {{"method", "PayPal"}}) + " · " +
                                                    texts.tr("checkout_gateway_hint_more")))
                    .exists());
    // Taps the button as a whole, not the link part, because the entire hint reacts.
    screen.tester().tap(ui::find::byKey(key(GatewayUnavailableHint::kKey)));
    // Exactly one call per tap; a link with a callback of its own could otherwise count twice.
    EXPECT_EQ(taps, 1);
    screen.screenshot("gateway_unavailable_hint");
    screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
