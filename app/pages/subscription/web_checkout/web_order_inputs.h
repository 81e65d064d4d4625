#pragma once

// What one web checkout attempt hands to the order call, taken from the page when the attempt
// begins: the plan's pricing id and currency, the method, the location or locations, the tier,
// the promo of the valid quote, the referral amounts, the subscribe and trial requests and the
// order quantity. The order call turns it into createOrder's arguments for each answer of the
// location-closed dialog; a quantity accepted on the shared-capacity sheet replaces the
// quantity while that call runs.
//
//   WebOrderInputs inputs = webOrderInputs(page, plan);
//   CreateOrderArgs args = webOrderArgs(inputs, page._capacityAcceptedQuantity, acceptClosed);

#include <optional>
#include <string>

#include "app/models/vpn_package_model.h"
#include "app/services/checkout/orders/create_order.h"

namespace korvel::app {

class SubscriptionPageState;

// The protocol a shared-tier order asks for.
inline constexpr const char* kSharedOrderProtocol = "korvel-draxo";

struct WebOrderInputs {
  // Everything but acceptClosed and the capacity override.
  CreateOrderArgs args;
  // The subscribe request (recurring web payment, and on the shared tier auto-renewal).
  bool subscribe = false;
  // The trial request: subscribe, trial chosen, no valid promo quote.
  bool trial = false;
};

WebOrderInputs webOrderInputs(const SubscriptionPageState& page, const Pricing& plan);

// The arguments of one order call: `capacityQuantity` (the seats taken on the capacity sheet)
// wins over the inputs' quantity.
CreateOrderArgs webOrderArgs(const WebOrderInputs& inputs, std::optional<int> capacityQuantity, bool acceptClosed);

// The same inputs without the promo code and quote id (the second order after an unpaid older
// order that the refusal did not name).
WebOrderInputs withoutPromo(WebOrderInputs inputs);

}  // namespace korvel::app
