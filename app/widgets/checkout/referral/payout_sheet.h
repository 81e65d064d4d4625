#pragma once

// The referral payout sheet: the user asks for a payout of the referral balance. It shows a
// drag handle, "referral_payout_title", the balance ("referral_payout_available"), the amount
// field (starting with the balance to two decimals), the method chips "card", "crypto",
// "paypal" (keys "referral-payout-method-<method>"), the destination field whose hint follows
// the method, the error text, the submit button ("referral-payout-submit"; a loading
// indicator while the request runs) and "referral_payout_manual_hint"; it is lifted above the
// on-screen keyboard.
//
// Submit: the amount is the trimmed text with "," read as "." (0 when it is no number); below
// the minimum payout: "referral_payout_too_small"; an empty destination:
// "referral_payout_destination_required"; otherwise requestReferralPayout with the trimmed
// destination. A success closes the sheet answering true; a refusal shows its text and keeps
// the sheet open with what the user typed. A second submit while one runs does nothing.
//
//   std::optional<bool> requested = co_await showReferralPayoutSheet(page.context(), summary);

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/checkout/referral/referral_summary.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

// The payout methods, in the order the chips show them.
inline const std::vector<std::string>& referralPayoutMethods() {
  static const std::vector<std::string> methods = {"card", "crypto", "paypal"};
  return methods;
}

// The amount the sheet sends for what the user typed: trimmed, every "," read as ".", 0 for
// anything that is not a number.
double referralPayoutAmount(std::string_view typed);

// Opens the sheet as a modal bottom sheet that may take the full height; true once a payout
// was requested, none when the user closed it otherwise.
toolkit::async::Future<std::optional<bool>> showReferralPayoutSheet(toolkit::ui::BuildContext& context,
                                                                    ReferralSummary summary);

namespace detail {

struct PayoutSheetProps {
  toolkit::ui::KeyRef key;
  ReferralSummary summary;
};

class PayoutSheet final : public toolkit::ui::PropsWidget<PayoutSheet, toolkit::ui::StatefulWidget, PayoutSheetProps> {
 public:
  static constexpr const char* kKey = "referral-payout-sheet";
  static constexpr const char* kAmountKey = "referral-payout-amount";
  static constexpr const char* kDestinationKey = "referral-payout-destination";
  static constexpr const char* kMethodKeyPrefix = "referral-payout-method-";
  static constexpr const char* kErrorKey = "referral-payout-error";
  static constexpr const char* kSubmitKey = "referral-payout-submit";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace detail

}  // namespace korvel::app
