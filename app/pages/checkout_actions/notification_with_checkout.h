#pragma once

// The notice sheet of a notification with its checkout button, as showNotificationWithCheckout
// shows it once the root state installed this presenter:
//
//   setCheckoutNotificationPresenter(&presentNotificationWithCheckout);
//
// The button follows the notice's target (noticeTargetFor):
//   - an order target, or one without a purchase entry: the notice's invoice (else its
//     service) is looked up among the pending orders; a found order gives the pay button
//     ("pending_order_button_price" with its amount while web checkout is allowed, else
//     "pending_order_button") that reopens the order; an order no longer pending gives no
//     button; a failed lookup, or a notice naming neither, gives the button of the
//     unfinished checkout (pendingCheckoutLabel) when one is resolved, else none;
//   - otherwise "notice_action_free", "notice_action_trial" or "notice_action_plans", which
//     opens the target's purchase entry with the source "notice".
// Each tap reports "notice_action_tapped". Completes when the sheet is shown and closed.

#include <string>

#include "app/services/checkout/checkout_action.h"
#include "app/services/notifications/checkout/resolved_checkout.h"
#include "app/services/notifications/opening/offers/notice_target.h"
#include "platform/toolkit/async/future.h"

namespace korvel::toolkit::ui {
class BuildContext;
}

namespace korvel::app {

inline constexpr const char* kNoticeActionTappedEvent = "notice_action_tapped";

toolkit::async::Future<void> presentNotificationWithCheckout(toolkit::ui::BuildContext& context,
                                                             const CheckoutNotification& notification);

// "pending_order_button_trial" for a free trial; else "pending_order_button_price" with the
// display price, when there is one; else "pending_order_button" (translated).
std::string pendingCheckoutLabel(const ResolvedCheckout& checkout);
// "notice_action_free", "notice_action_trial", else "notice_action_plans" (translated).
std::string noticeActionLabel(NoticeTargetKind kind);

}  // namespace korvel::app
