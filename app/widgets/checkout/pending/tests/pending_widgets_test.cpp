// The pending-order card and the checkout action bar: what each shows for its inputs (the
// details, the failure note, the flags, the amount against a breakdown), the column insets of
// wide windows, and how both look in English and Arabic.

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/buttons.h"
#include "app/widgets/checkout/pending/checkout_action_bar.h"
#include "app/widgets/checkout/pending/pending_order_card.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// Builds a key equal by value to the one a widget makes from the same string, which is what lets
// the finders below match.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Pads only above and below, so an action bar reaches both side edges as it would in a form. The
// scroll view lets content taller than the window be laid out without overflowing.
ui::WidgetPtr page(ui::WidgetList children) {
  return ui::ColoredBox::create(
      {.color = KorvelPalette::base,
       .child = ui::SingleChildScrollView::create(
           {.child = ui::Padding::create({.padding = ui::EdgeInsets::fromLTRB(0, 16, 0, 16),
                                          .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                       .children = std::move(children)})})})});
}

// Gives a card the side margins that the page leaves out.
ui::WidgetPtr inset(ui::WidgetPtr child) {
  return ui::Padding::create({.padding = ui::EdgeInsets::symmetric({.horizontal = 16}), .child = std::move(child)});
}

ui::WidgetPtr gap() { return ui::SizedBox::create({.height = 16}); }

// The three flags cover the cases of a location row: upper case, lower case and no code. Two route
// lines allow a check of the second index. The argument switches the texts to Arabic, while the
// flags and the invoice stay the same.
PendingOrderSummary summary(bool ar) {
  return {.invoiceId = "48213",
          .locationRows = {{.flag = "DE", .label = ar ? "ألمانيا · برلين" : "Germany · Berlin"},
                           {.flag = "fr", .label = ar ? "فرنسا · باريس" : "France · Paris"},
                           {.flag = "", .label = ar ? "أفضل موقع" : "Best location"}},
          .splitLines = {ar ? "حركة المرور إلى روسيا تمر مباشرة" : "Traffic to Russia goes direct",
                         ar ? "ألمانيا تخرج عبر فرنسا" : "Germany exits in France"}};
}

class PendingWidgetsTest : public ::testing::Test {
 protected:
  // The window is 420 wide, well below the 752 at which checkout columns start to be centred.
  AppScreen screen{ScreenLook{"en", 1}, ui::Size{420, 900}};
  ui::WidgetTester& tester() { return screen.tester(); }
  // Settles before returning, so the checks that follow see the finished tree. A test may call it
  // several times, and each call then starts from the new widget alone.
  void show(ui::WidgetPtr w) {
    // Without a navigator, so that each call replaces the widget shown.
    screen.showBare(page({std::move(w)}));
    tester().pumpAndSettle();
  }
  bool has(const std::string& k) { return find::byKey(key(k)).exists(); }
  bool shows(const std::string& text) { return find::text(text).exists(); }
  // Looks a text up in the screen's own language, so expectations follow the translations instead
  // of repeating their wording.
  std::string tr(const std::string& k) { return screen.texts()->tr(k); }
};

TEST_F(PendingWidgetsTest, TheCardWithDetails) {
  // Captured by reference in the callback, so it must be declared before the card and outlive the
  // tap.
  int changes = 0;
  show(PendingOrderCard::create({.summary = summary(false),
                                 .onChange = [&] { ++changes; },
                                 .lastFailure = PendingPaymentFailure{.reason = "method_unavailable"},
                                 .showDetails = true}));
  EXPECT_TRUE(has(PendingOrderCard::kKey));
  // The title is the one text with a parameter, so it is looked up directly with the invoice
  // number from the summary.
  EXPECT_TRUE(shows(screen.texts()->tr("pending_order_card_title", {{"id", "48213"}})));
  EXPECT_TRUE(shows(tr("pending_order_card_hint")));
  // The key sits on the text widget itself, not on a parent. The second alternative therefore
  // accepts the message found anywhere on the page.
  EXPECT_TRUE(find::descendant(find::byKey(key(PendingOrderCard::kRecoveryNoteKey)),
                               find::text(tr("pending_payment_method_unavailable")))
                  .exists() ||
              shows(tr("pending_payment_method_unavailable")));
  // One key for each of the three location rows, 0 to 2.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(has(PendingOrderCard::kLocationKeyPrefix + std::to_string(i)));
  // Index 1 is the last of the two route lines, so finding it shows that the loop went past the
  // first.
  EXPECT_TRUE(has(PendingOrderCard::kRouteKeyPrefix + std::string("1")));
  // The third row's flag text is not two letters: a globe stands in for the flag.
  EXPECT_TRUE(find::descendant(find::byKey(key(PendingOrderCard::kLocationKeyPrefix + std::string("2"))),
                               find::byType<ui::Icon>())
                  .exists());
  // The counterpart of the check above: "DE" has two characters, so row 0 gets a flag and holds no
  // icon.
  EXPECT_FALSE(find::descendant(find::byKey(key(PendingOrderCard::kLocationKeyPrefix + std::string("0"))),
                                find::byType<ui::Icon>())
                   .exists());
  // Taps the real button, so the count proves that the callback travels from the props to the
  // button and runs once.
  tester().tap(find::byKey(key(PendingOrderCard::kChangeKey)));
  tester().pumpAndSettle();
  EXPECT_EQ(changes, 1);
}

// Shows two cards in turn. The first has details off and a failure with a hint, the second has
// details on by default and a failure without one.
TEST_F(PendingWidgetsTest, TheCardWithoutDetailsKeepsRoutesAndTheNote) {
  // The detail reason makes the difference here: the same "declined" without it, in the second
  // card, yields no note.
  show(PendingOrderCard::create({.summary = summary(false),
                                 .onChange = [] {},
                                 .lastFailure = PendingPaymentFailure{.reason = "declined", .detailReason = "confirmation_expired"},
                                 .showDetails = false}));
  EXPECT_FALSE(has(PendingOrderCard::kChangeKey));
  EXPECT_FALSE(has(PendingOrderCard::kLocationKeyPrefix + std::string("0")));
  // Route rows stay when the details are hidden, in contrast to the location rows checked just
  // before.
  EXPECT_TRUE(has(PendingOrderCard::kRouteKeyPrefix + std::string("0")));
  EXPECT_TRUE(has(PendingOrderCard::kRecoveryNoteKey));
  EXPECT_TRUE(shows(tr("pending_payment_confirmation_expired")));

  // The failure is present but offers no message key, so this covers the inner of the two
  // conditions for the note. The callback is left out, which the card accepts.
  show(PendingOrderCard::create({.summary = summary(false), .lastFailure = PendingPaymentFailure{.reason = "declined"}}));
  EXPECT_FALSE(has(PendingOrderCard::kRecoveryNoteKey)) << "a failure without a hint shows none";
}

// Goes through the three cases that decide the amount: an amount alone, an amount together with
// totals, and an empty amount. The button is built once and reused in all three bars.
TEST_F(PendingWidgetsTest, TheBarShowsTheAmountOnlyWithoutTotals) {
  const ui::WidgetPtr pay = PrimaryTextButton::create({.label = "Pay", .onPressed = [] {}});
  show(CheckoutActionBar::create({.summary = "12 months · Germany",
                                  .amount = "59.99 USD",
                                  .amountSuffix = "/ year",
                                  .amountNote = "4.99 USD a month",
                                  .primary = pay}));
  EXPECT_TRUE(shows("59.99 USD"));
  EXPECT_TRUE(has(CheckoutActionBar::kAmountSuffixKey));
  EXPECT_TRUE(has(CheckoutActionBar::kAmountNoteKey));

  // The amount, suffix and note are passed again on purpose. Their absence afterwards then comes
  // from the totals and not from missing input.
  show(CheckoutActionBar::create({.totals = std::vector<CheckoutTotalRow>{{"Before", "70.00 USD", CheckoutTotalKind::before},
                                                                          {"Promo", "-10.00 USD", CheckoutTotalKind::discount},
                                                                          {"Due today", "60.00 USD", CheckoutTotalKind::due}},
                                  .summary = "12 months · Germany",
                                  .amount = "59.99 USD",
                                  .amountSuffix = "/ year",
                                  .amountNote = "4.99 USD a month",
                                  .primary = pay}));
  // The breakdown contains 60.00 and not 59.99, so this text could come only from the amount
  // column.
  EXPECT_FALSE(shows("59.99 USD")) << "totals replace the amount";
  EXPECT_FALSE(has(CheckoutActionBar::kAmountSuffixKey));
  EXPECT_FALSE(has(CheckoutActionBar::kAmountNoteKey));
  // The keys end in the names of the kinds, so this also pins the strings returned for them.
  for (const char* kind : {"before", "discount", "due"}) EXPECT_TRUE(has(CheckoutActionBar::kTotalKeyPrefix + std::string(kind)));

  // The suffix is set while the amount is empty. The whole amount column is skipped, so the suffix
  // cannot appear on its own.
  show(CheckoutActionBar::create({.summary = "Free", .amount = "", .amountSuffix = "/ year", .primary = pay}));
  EXPECT_FALSE(has(CheckoutActionBar::kAmountKey));
  EXPECT_FALSE(has(CheckoutActionBar::kAmountSuffixKey)) << "no suffix without an amount";
}

// Needs no screen or fixture, because the function under test takes a plain width instead of a
// context.
TEST(CheckoutColumnPaddingTest, WideWindowsCentreTheColumn) {
  struct Case {
    double width;
    double side;
  };
  // 752 and 753 stand on both sides of the switch: the first still gets the fixed 16, the second
  // (753 - 720) / 2 = 16.5. Widths 400 and 0 show that the formula is not used below it, where 400
  // would give -160. At 1440 each side is 360, which leaves the column its 720.
  const Case cases[] = {{1000, 140}, {753, 16.5}, {752, 16}, {400, 16}, {0, 16}, {1440, 360}};
  for (const Case& c : cases) {
    const ui::EdgeInsets insets = checkoutColumnPaddingFor(c.width);
    EXPECT_DOUBLE_EQ(insets.left, c.side) << c.width;
    EXPECT_DOUBLE_EQ(insets.right, c.side) << c.width;
    // The vertical insets are checked for every width, since they must stay the same when the
    // sides grow.
    EXPECT_DOUBLE_EQ(insets.top, 16) << c.width;
    EXPECT_DOUBLE_EQ(insets.bottom, 16) << c.width;
  }
}

// Draws both widgets in several states on one page, once for each look, and saves a picture of
// each.
TEST(PendingWidgetsScreens, CardAndActionBar) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    // Adds the name of the look to any failure inside the loop, which would otherwise not tell
    // which pass it came from.
    SCOPED_TRACE(look.name());
    const bool ar = look.language == "ar";
    // A new screen for each look, so nothing carries over from the pass before. It is taller than
    // the one in the fixture because two cards and two bars are stacked on it.
    AppScreen screen(look, ui::Size{420, 1100});
    // This one button widget is placed in both bars of the page.
    const ui::WidgetPtr pay = PrimaryTextButton::create({.label = ar ? "ادفع" : "Pay now", .onPressed = [] {}});
    const ui::WidgetPtr later = SecondaryTextButton::create({.label = ar ? "لاحقًا" : "Later", .onPressed = [] {}});
    const ui::WidgetPtr links = UnderTextButton::create({.label = ar ? "الشروط" : "Terms of service", .onPressed = [] {}});
    // The second card has no failure and no details, which leaves its heading and route rows. The
    // first bar sets secondary and links but not extra, so the skipped slot is drawn too. The
    // second bar replaces the amount with a breakdown of all three kinds.
    screen.show(page({
        inset(PendingOrderCard::create({.summary = summary(ar),
                                        .onChange = [] {},
                                        .lastFailure = PendingPaymentFailure{.reason = "method_unavailable"},
                                        .showDetails = true})),
        gap(),
        inset(PendingOrderCard::create({.summary = summary(ar), .showDetails = false})),
        gap(),
        CheckoutActionBar::create({.summary = ar ? "12 شهرًا · ألمانيا" : "12 months · Germany",
                                   .amount = "59.99 USD",
                                   .amountSuffix = ar ? "/ سنة" : "/ year",
                                   .amountNote = ar ? "4.99 USD شهريًا" : "4.99 USD a month",
                                   .primary = pay,
                                   .secondary = later,
                                   .links = links}),
        gap(),
        CheckoutActionBar::create({.totals = std::vector<CheckoutTotalRow>{
                                       {ar ? "قبل الخصم" : "Before discount", "70.00 USD", CheckoutTotalKind::before},
                                       {ar ? "رمز الخصم" : "Promo code", "-10.00 USD", CheckoutTotalKind::discount},
                                       {ar ? "المستحق اليوم" : "Due today", "60.00 USD", CheckoutTotalKind::due}},
                                   .summary = ar ? "12 شهرًا · ألمانيا" : "12 months · Germany",
                                   .primary = pay}),
    }));
    screen.tester().pumpAndSettle();
    // Must come before the screenshot, or the picture could be taken while images are still
    // missing.
    screen.waitForImages();
    // Prints the result of the capture, so that it can be found from the test's output.
    std::cout << "screenshot: " << screen.screenshot("checkout_pending_card_and_bar") << "\n";
    screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
