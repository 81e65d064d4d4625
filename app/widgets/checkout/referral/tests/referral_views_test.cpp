// The referral balance card and the payout sheet as users see them, in English and Arabic:
// what the card shows for each split, and the sheet's checks before it sends anything.
//
//   test_output/screens/referral_bonus_payment_<look>.png, referral_payout_sheet_<look>.png,
//   referral_payout_sheet_error_<look>.png

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/checkout/referral/referral_money.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/checkout/referral/payout_sheet.h"
#include "app/widgets/checkout/referral/referral_bonus_payment.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// Reads the first widget with this key. The cast is unchecked, so the key must belong to a
// ui::Text.
std::string shownText(const char* textKey) {
  const auto element = ui::find::byKey(key(textKey)).evaluate().at(0);
  return static_cast<const ui::Text&>(*element->widget()).props.data;
}

TEST(ReferralPayoutAmountTest, TypedAmounts) {
  struct Case {
    const char* typed;
    // "1,2,3" turns into "1.2.3", which must fail as a whole and not be read as 1.2. "-4" is a
    // valid number here; in the sheet it is the minimum payout that refuses it. Exponents are read
    // too, so "1e2" is 100.
    double amount;
  } cases[] = {{"10,5", 10.5}, {" 12.50 ", 12.5}, {"abc", 0}, {"", 0}, {"1,2,3", 0}, {"-4", -4}, {"1e2", 100}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(referralPayoutAmount(c.typed), c.amount) << c.typed;
}

class ReferralViewsTest : public ::testing::Test {};

TEST_F(ReferralViewsTest, TheBalanceCardShowsEachSplit) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // Each look gets a new screen and a new list of changes, so no taps carry over; the trace names
  // the look in a failure message.
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    AppScreen screen(look);
    std::vector<bool> changes;
    // All cards report into the same list, so the order of its values shows which tap reported
    // what. The useBalance of a card is fixed here and doesn't follow the taps.
    auto card = [&](double balance, double total, bool use, bool disabled = false) {
      return ReferralBonusPayment::create({.balance = balance,
                                           .total = total,
                                           .useBalance = use,
                                           .disabled = disabled,
                                           .onChanged = [&changes](bool on) { changes.push_back(on); }});
    };
    // The order of the cards sets the indices used below. The first three have check boxes 0 to 2;
    // only the second and third show a split, so they are entries 0 and 1 of the cash, taken and
    // after lists. The last two lack a total or a balance and build to nothing.
    screen.show(ui::Padding::create(
        {.padding = ui::EdgeInsets::all(16),
         .child = ui::Column::create({.children = {card(4.50, 5.00, false), ui::SizedBox::create({.height = 12}),
                                                   card(4.50, 5.00, true), ui::SizedBox::create({.height = 12}),
                                                   card(10.00, 7.50, true, true), ui::SizedBox::create({.height = 12}),
                                                   card(0, 7.50, true), card(5, 0, true)}})}));
    screen.tester().pumpAndSettle();
    screen.waitForImages();
    screen.screenshot("referral_bonus_payment");
    screen.expectCleanAssets();

    EXPECT_EQ(ui::find::byKey(key(ReferralBonusPayment::kCheckKey)).count(), 3) << "no card without balance or total";
    const auto cash = ui::find::byKey(key(ReferralBonusPayment::kCashKey)).evaluate();
    // Stops the test on a wrong count, because the next lines index both entries.
    ASSERT_EQ(cash.size(), 2u) << "the split only while the balance is used";
    EXPECT_EQ(static_cast<const ui::Text&>(*cash[0]->widget()).props.data, "$1.00");
    EXPECT_EQ(static_cast<const ui::Text&>(*cash[1]->widget()).props.data, "$0.00");
    const auto taken = ui::find::byKey(key(ReferralBonusPayment::kFromBalanceKey)).evaluate();
    // The row gets the negated amount, and the minus sign lands after the currency sign.
    EXPECT_EQ(static_cast<const ui::Text&>(*taken[0]->widget()).props.data, "$-4.00");
    const auto after = ui::find::byKey(key(ReferralBonusPayment::kAfterKey)).evaluate();
    // 4.50 less the 4.00 taken; the next card keeps 10.00 less 7.50.
    EXPECT_EQ(static_cast<const ui::Text&>(*after[0]->widget()).props.data, "$0.50");
    EXPECT_EQ(static_cast<const ui::Text&>(*after[1]->widget()).props.data, "$2.50");
    // One hint per split: the second card still has $1.00 to pay, the third has nothing left. The
    // unticked card shows neither hint.
    EXPECT_EQ(ui::find::text(screen.texts()->tr("bonus_partial_hint")).count(), 1);
    EXPECT_EQ(ui::find::text(screen.texts()->tr("bonus_full_hint")).count(), 1);

    // The first box is off and reports true, the second is on and reports false, and the third
    // belongs to the disabled card and adds nothing, so two values are expected from three taps.
    screen.tester().tap(ui::find::byKey(key(ReferralBonusPayment::kCheckKey)).at(0));
    screen.tester().tap(ui::find::byKey(key(ReferralBonusPayment::kCheckKey)).at(1));
    screen.tester().tap(ui::find::byKey(key(ReferralBonusPayment::kCheckKey)).at(2));
    EXPECT_EQ(changes, (std::vector<bool>{true, false})) << "the disabled card does not react";
  }
}

// One sheet goes through all the steps, and each step starts from the fields the previous one
// left, so their order matters. Both submits are stopped by the sheet's own checks, so the test
// needs no backend.
TEST_F(ReferralViewsTest, ThePayoutSheetChecksBeforeSending) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    AppScreen screen(look);
    // Filled in when the Builder below is built, so the sheet can only be opened after show. The
    // Builder is there just to hand out a context from inside the screen.
    ui::BuildContext* at = nullptr;
    screen.show(ui::Builder::create({.builder = [&at](ui::BuildContext& context) {
      at = &context;
      return ui::SizedBox::create({});
    }}));
    ReferralSummary summary = ReferralSummary::empty();
    summary.code = "AB12";
    // Above the minimum of 10, so the amount the sheet starts with could be paid out, while the
    // 9.99 typed later can't.
    summary.balance = 12.5;
    summary.minPayout = 10;
    // Kept without waiting for it: the future completes when the sheet closes, and the last check
    // needs it still pending.
    toolkit::async::Future<std::optional<bool>> closed = showReferralPayoutSheet(*at, summary);
    screen.tester().pumpAndSettle();
    screen.waitForImages();
    screen.screenshot("referral_payout_sheet");

    const ui::TextField& amount =
        static_cast<const ui::TextField&>(*ui::find::byKey(key(detail::PayoutSheet::kAmountKey)).evaluate().at(0)->widget());
    EXPECT_EQ(amount.props.controller->text(), "12.50");
    EXPECT_EQ(ui::find::text(screen.texts()->tr("referral_payout_available", {{"amount", "$12.50"}})).count(), 1);

    // Too small: nothing is sent, the input stays.
    screen.tester().enterText(ui::find::byKey(key(detail::PayoutSheet::kAmountKey)), "9,99");
    // With a destination filled in, the amount is the only thing left to refuse.
    screen.tester().enterText(ui::find::byKey(key(detail::PayoutSheet::kDestinationKey)), "4111 1111");
    screen.tester().tap(ui::find::byKey(key(detail::PayoutSheet::kSubmitKey)));
    screen.tester().pumpAndSettle();
    EXPECT_EQ(shownText(detail::PayoutSheet::kErrorKey),
              screen.texts()->tr("referral_payout_too_small", {{"min", "$10.00"}}));
    // The comma is still there: it is read as a point only when the amount is parsed, and the
    // field keeps the typed text.
    EXPECT_EQ(amount.props.controller->text(), "9,99");

    // The minimum itself is accepted; an empty destination is not.
    screen.tester().enterText(ui::find::byKey(key(detail::PayoutSheet::kAmountKey)), "10,00");
    // Spaces alone are trimmed to an empty destination.
    screen.tester().enterText(ui::find::byKey(key(detail::PayoutSheet::kDestinationKey)), "   ");
    screen.tester().tap(ui::find::byKey(key(detail::PayoutSheet::kSubmitKey)));
    screen.tester().pumpAndSettle();
    // The amount is checked first, so getting this message also proves that "10,00" was read as 10
    // and passed the minimum.
    EXPECT_EQ(shownText(detail::PayoutSheet::kErrorKey), screen.texts()->tr("referral_payout_destination_required"));

    // Another method changes the destination's hint and keeps what was typed.
    screen.tester().enterText(ui::find::byKey(key(detail::PayoutSheet::kDestinationKey)), "me@pay.test");
    screen.tester().tap(ui::find::byKey(key(std::string(detail::PayoutSheet::kMethodKeyPrefix) + "paypal")));
    screen.tester().pumpAndSettle();
    // Looked up after the pump, because the hint is part of the widget's props and changes with a
    // rebuild, while the typed text lives in the controller.
    const ui::TextField& destination = static_cast<const ui::TextField&>(
        *ui::find::byKey(key(detail::PayoutSheet::kDestinationKey)).evaluate().at(0)->widget());
    EXPECT_EQ(destination.props.decoration.hintText, std::optional(screen.texts()->tr("referral_payout_destination_paypal")));
    EXPECT_EQ(destination.props.controller->text(), "me@pay.test");
    screen.screenshot("referral_payout_sheet_error");
    screen.expectCleanAssets();
    // Two refused submits and a change of method have neither closed the sheet nor given an
    // answer.
    EXPECT_FALSE(closed.isReady());
  }
}

}  // namespace
}  // namespace korvel::app
