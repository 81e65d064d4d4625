#pragma once

// CheckoutRecoveryView: the screen the purchase screen shows in place of its form while a web
// checkout whose outcome is unknown is held for reconciliation. It lists the account's unpaid
// orders so that the user continues paying the right one instead of starting another, reads
// them again on its own 12 s after an empty answer while the backend may still be writing the
// order, and offers the way back and the way to finish the order on the web site.
//
//   CheckoutRecoveryView::create({.accountScope = hold.scope, .isCurrent = holdIsLive,
//                                 .onContinue = payAgain, .onBack = releaseHold,
//                                 .onOpenWebOrder = openHandOff, .autoRecheck = cause != "server_error"});
//
// Under the title "checkout_recovery_title" (with a back arrow when the navigator can pop),
// the scrolling body (key "checkout-recovery") holds the hint ("checkout_recovery_hint", or
// "promo_account_changed" once the account moved on) and, after a finished read while
// current: "checkout_recovery_read_failed" after a failed read; with no orders
// "checkout_recovery_checking" while the re-check is still to come, else
// "checkout_recovery_none" (key "checkout-recovery-empty"); else one row per order (key
// "checkout-recovery-order-" + invoice) with a "checkout_recovery_continue" button (key
// "checkout-recovery-pay-" + invoice) when onContinue is given. Then the back button (key
// "checkout-recovery-back") once going back is allowed on an empty list, the web button
// "binding_rescue_site" (key "open-web-order-handoff") and the refresh button (key
// "checkout-recovery-refresh"). Each read records "checkout_reconciliation_checked".

#include <functional>
#include <optional>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/checkout/pending_order.h"
#include "lib/time/clock.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

// The delay of the re-read after an empty list, and the time after the first empty read from
// which a further empty read counts as final.
inline constexpr time::Duration kCheckoutRecheckDelay = std::chrono::seconds(12);

struct CheckoutRecoveryViewProps {
  toolkit::ui::KeyRef key;
  // The account the held checkout belongs to; none: the account when the view starts.
  std::optional<AccountRequestScope> accountScope;
  // The page's own test that the held checkout is still the live one; empty: always.
  CurrencyTest isCurrent;
  // Continue paying that order; empty hides the continue buttons.
  std::function<void(const PendingOrder&)> onContinue;
  std::function<void()> onBack;
  // Open the order on the product's web site; empty hides the web button.
  std::function<void()> onOpenWebOrder;
  bool autoRecheck = true;
};

class CheckoutRecoveryView final
    : public toolkit::ui::PropsWidget<CheckoutRecoveryView, toolkit::ui::StatefulWidget, CheckoutRecoveryViewProps> {
 public:
  static constexpr const char* kKey = "checkout-recovery";
  static constexpr const char* kHintKey = "checkout-recovery-hint";
  static constexpr const char* kStatusKey = "checkout-recovery-status";
  static constexpr const char* kEmptyKey = "checkout-recovery-empty";
  static constexpr const char* kOrderKeyPrefix = "checkout-recovery-order-";
  static constexpr const char* kPayKeyPrefix = "checkout-recovery-pay-";
  static constexpr const char* kBackKey = "checkout-recovery-back";
  static constexpr const char* kWebOrderKey = "open-web-order-handoff";
  static constexpr const char* kRefreshKey = "checkout-recovery-refresh";
  static constexpr const char* kCheckedEvent = "checkout_reconciliation_checked";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
