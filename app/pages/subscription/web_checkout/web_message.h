#pragma once

// The page's web message: the one line under the action bar that tells how the last checkout
// step ended. An error message gets a new notice stamp (account revision, serial) so that the
// page reports each error once; an informational message and a cleared message get none.
//
//   setWebMessage(page, "checkout_pending", revision, {.error = false});
//   applyOrderFailure(page, failedOrder, revision);

#include <optional>
#include <string>

#include "app/services/call_results/data_or_failure.h"
#include "app/services/checkout/orders/order_response.h"

namespace korvel::app {

class SubscriptionPageState;

struct WebMessageOptions {
  bool error = true;
  bool info = false;
};

// Clears the promo block and the re-quote-failed marker, sets the message and its info flag;
// an error message with a text takes a new stamp under `revision`, anything else none.
void setWebMessage(SubscriptionPageState& page, std::optional<std::string> text, int revision,
                   WebMessageOptions options = {});

// A failed order on the page: a gateway-unavailable failure with a message keeps its details
// (the hint and the sheet show them), any other shows its message ("unexpected_error" without
// one) and keeps a promo block of its details.
void applyOrderFailure(SubscriptionPageState& page, const DataOrFailure<OrderResponse>& failure, int revision);

}  // namespace korvel::app
