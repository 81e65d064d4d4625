#pragma once

// The store's product ids of shared-service purchases and subscriptions:
//
//   isSharedStoreProductId("app.korvelvpn.shared.sub.q20.12months") == true
//   isSharedStoreProductId("app.korvelvpn.shared.p.q1.month") == false   // no tier of one
//
// The whole id must match, case-sensitively: the shared one-time purchase, subscription and
// trial ids, and the quantity tiers 2 to 20, of the terms month, 3months, 6months and
// 12months.

#include <string_view>

namespace korvel::app {

bool isSharedStoreProductId(std::string_view productId);

}  // namespace korvel::app
