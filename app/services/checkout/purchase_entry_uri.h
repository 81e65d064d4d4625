#pragma once

// purchaseEntryFromUri: the purchase entry a link of the app describes, or none when the
// link is no purchase link: the app's own scheme with the host "buy" or "order", or an https
// page of one of the product's own website hosts under "account-page" (an order, a renewal,
// or the account page's root with an invoice to resume).
//
//   if (std::optional<PurchaseEntry> entry = purchaseEntryFromUri(link)) openPurchase(*entry);
//
// Promotion codes are not read here: the entry carries none.

#include <optional>
#include <string_view>

#include "app/services/checkout/purchase_entry.h"

namespace korvel::app {

std::optional<PurchaseEntry> purchaseEntryFromUri(std::optional<std::string_view> link);

}  // namespace korvel::app
