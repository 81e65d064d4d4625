#pragma once

// Where an assistant order leads and which store product it buys, read from the action's
// parameters ("term_months", "store_product_id", "product_id"). Only the standard one-time
// purchases and subscriptions of 1, 3, 6 or 12 months are bought for the assistant, never a
// trial variant, and an explicit id must agree with an explicit term.
//
//   zelStoreProductId({{"term_months", 3}}) == "app.korvelvpn.subscription.3months"
//   zelOrderRoute("order_renew", parameters) == ZelOrderRoute::storeManagement

#include <optional>
#include <string>
#include <string_view>

#include "app/features/assistant/models/zel_outcomes.h"
#include "lib/json/json.h"

namespace korvel::app {

// An integer; a real number without a fraction as that integer; a text, trimmed, that reads
// as an integer; none for anything else.
std::optional<long long> zelMonths(const json::Json& value);

// "month" for 1, else the number followed by "months".
std::string zelTermSuffix(long long months);

std::optional<std::string> zelStoreProductId(const json::Json& parameters);

ZelOrderRoute zelOrderRoute(std::string_view kind, const json::Json& parameters);

}  // namespace korvel::app
