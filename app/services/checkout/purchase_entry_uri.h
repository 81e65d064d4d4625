#pragma once

// purchaseEntryFromUri: the purchase entry a link of the app describes, or none when the
// link is no purchase link: the app's own scheme with the host "buy" or "order", or an https
// page of one of the product's own website hosts under "account-page" (an order, a renewal,
// or the account page's root with an invoice to resume).
//
//   if (std::optional<PurchaseEntry> entry = purchaseEntryFromUri(link)) openPurchase(*entry);
//
// The entry's promo code is the link's "promo" (else "code") in normal form; an invalid code
// gives none. Links over kMaxPurchaseLinkBytes, or not UTF-8, are no purchase links. The
// definition lives with the other links of the entry (entry/purchase_entry_uri.cpp), beside
// the promo codes it reads.

#include <cstddef>
#include <optional>
#include <string_view>

#include "app/services/checkout/promo/pending_promo.h"
#include "app/services/checkout/purchase_entry.h"

namespace korvel::app {

// The same bound as the promo links: a link is read under one limit whichever reader has it.
inline constexpr std::size_t kMaxPurchaseLinkBytes = kMaxPromoLinkBytes;

std::optional<PurchaseEntry> purchaseEntryFromUri(std::optional<std::string_view> link);

}  // namespace korvel::app
