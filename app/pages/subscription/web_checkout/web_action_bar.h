#pragma once

// The web action bar under the in-app checkout view: the summary of the choice, the total (or
// the promo breakdown), the pay button ("web-pay") that starts the web checkout, the trial's
// pay-now action, the notices of the last attempt (gateway hint, web message, rescue cards,
// the web order handoff) and the legal links.
//
//   ui::WidgetPtr bar = buildWebActionBar(page, context);

#include <optional>
#include <string>
#include <vector>

#include "app/widgets/checkout/pending/checkout_action_bar.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class SubscriptionPageState;

inline constexpr const char* kWebPayKey = "web-pay";
inline constexpr const char* kTrialPayNowKey = "trial-pay-now";
inline constexpr const char* kWebMessageKey = "web-message";
inline constexpr const char* kWebNoticesKey = "web-notices";
inline constexpr const char* kOrderHandoffButtonKey = "open-web-order-handoff";

// The texts of the bar for the page as it is.
struct WebActionBarTexts {
  std::string summary;
  std::string total;
  std::optional<std::vector<CheckoutTotalRow>> breakdown;
  std::string subLabel;
  std::optional<std::string> amountNote;
  // The translation key of the primary button.
  std::string primaryLabel;
};
WebActionBarTexts webActionBarTexts(const SubscriptionPageState& page, const toolkit::l10n::Localizations& texts);

toolkit::ui::WidgetPtr buildWebActionBar(SubscriptionPageState& page, toolkit::ui::BuildContext& context);

// The web route, nothing in flight, and the last attempt ended short of the payment page (or
// the pending payment being paid again failed before).
bool showWebOrderHandoff(const SubscriptionPageState& page);
bool hasPendingOrderFailure(const SubscriptionPageState& page);

// The outlined full-width "binding_rescue_site" button that continues the order on the website.
toolkit::ui::WidgetPtr buildWebOrderHandoffButton(SubscriptionPageState& page, toolkit::ui::BuildContext& context,
                                                  std::string placement = "checkout_handoff");

}  // namespace korvel::app
