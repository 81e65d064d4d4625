#pragma once

// ReferralBonusPayment (key "referral-bonus-payment"): the card of the purchase and renewal
// screens where the user pays part or all of a purchase from the referral balance. Nothing
// while the balance or the total is not above 0. Otherwise a check box row ("bonus_use", with
// "bonus_available" naming the balance) whose change goes to onChanged; while the balance is
// used, the split: "bonus_from_balance" (the amount taken, negated), "bonus_cash" (what is
// left to pay) and "bonus_after" (the balance afterwards), then "bonus_full_hint" when nothing
// is left to pay, else "bonus_partial_hint". The border is highlighted while the balance is
// used; a disabled card does not react.
//
//   ReferralBonusPayment::create({.balance = summary.balance, .total = 7.5, .useBalance = use,
//                                 .onChanged = [&](bool on) { setUse(on); }})

#include <functional>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct ReferralBonusPaymentProps {
  toolkit::ui::KeyRef key;
  double balance = 0;
  double total = 0;
  bool useBalance = false;
  bool disabled = false;
  std::function<void(bool)> onChanged;
};

class ReferralBonusPayment final
    : public toolkit::ui::PropsWidget<ReferralBonusPayment, toolkit::ui::StatelessWidget, ReferralBonusPaymentProps> {
 public:
  static constexpr const char* kKey = "referral-bonus-payment";
  static constexpr const char* kCheckKey = "referral-bonus-use";
  static constexpr const char* kFromBalanceKey = "referral-bonus-from-balance";
  static constexpr const char* kCashKey = "referral-bonus-cash";
  static constexpr const char* kAfterKey = "referral-bonus-after";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
