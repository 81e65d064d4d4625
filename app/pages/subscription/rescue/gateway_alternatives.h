#pragma once

// The gateway-unavailable answer of an order: the page keeps it (`_gatewayUnavailable`), opens
// the gateway sheet after the next frame and offers up to three other methods and, for a failed
// subscription, the same method paid once with its price. A choice restarts the web checkout.
//
//   page._gatewayUnavailable = details;
//   recordGatewayAlternativeShown(page, details);
//   scheduleGatewaySheet(page);                   // the sheet opens with the source "auto"

#include <optional>
#include <string>
#include <vector>

#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/services/checkout/orders/order_response.h"
#include "app/widgets/checkout/gateway/gateway_unavailable_sheet.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Opens the sheet with the source "auto" after the next frame.
void scheduleGatewaySheet(SubscriptionPageState& page);

// `kind`: "auto" after an order failure, "hint" from the page's gateway hint. Acts only with a
// held answer, no sheet open, nothing busy and the page current.
toolkit::async::Task<void> openGatewayUnavailableSheet(std::shared_ptr<SubscriptionPageState> page, std::string kind);

// The choice of the sheet: the new method (one-time when `oneTime`), the promo requoted, the
// web checkout started.
toolkit::async::Task<void> payWithGatewayAlternative(std::shared_ptr<SubscriptionPageState> page, std::string method,
                                                     std::string kind, bool oneTime);

// The page's healthy web methods other than the failed one, narrowed to the backend's
// suggestions (not "one_time") when any of them is among those; each with its label key.
std::vector<PaymentMethodLabel> gatewayAlternatives(const SubscriptionPageState& page, const GatewayUnavailable& answer);

// For a failed subscription that may still be paid once: the one-time method (the answer's,
// else the failed one) with its label key when the app offers it once.
std::optional<PaymentMethodLabel> gatewayOneTimeSameMethod(const SubscriptionPageState& page,
                                                           const GatewayUnavailable& answer);

// "ui_action" {"gateway_alternative_shown", method, reason, state, subscribe}.
void recordGatewayAlternativeShown(const SubscriptionPageState& page, const GatewayUnavailable& answer);

// The selected web plan's price times the one-time count ("14.97 USD", "10 USD"); none without
// a plan or a readable price.
std::optional<std::string> oneTimePriceText(const SubscriptionPageState& page);

}  // namespace korvel::app
