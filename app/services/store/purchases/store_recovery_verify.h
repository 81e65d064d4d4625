#pragma once

// The recovery's verification step: whether a purchase is delivered to the account of the
// recovery run going on (or of the account signed in now, outside any run). A purchase tied
// to a checkout of another account is never verified while that other account is away: its
// receipt key joins the deferred receipts, which the stream listener skips from then on.
// There is no backend verification of store receipts here, so a purchase that belongs to the
// account ends as not verified too, recorded as "purchase_verified" with ok false.
//
//   bool delivered = co_await verifyStorePurchase(purchase);   // false here, always

#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/store/plugin/store_plugin.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

toolkit::async::Future<bool> verifyStorePurchase(const StorePurchaseUpdate& purchase);

// The scope is current and the purchase's correlated checkout (if any) is of its account.
bool receiptBelongsTo(const StorePurchaseUpdate& purchase, const AccountRequestScope& scope);
// The checkout's scope is still current, or both scopes have the same non-empty owner.
bool sameReceiptAccount(const AccountRequestScope& checkout, const AccountRequestScope& scope);
// "<owner id>|<receipt key>".
std::string storeRefusalKey(const StorePurchaseUpdate& purchase, const AccountRequestScope& scope);
// Marks a rejected purchase of a product consumed after delivery as refused for the account.
void noteStoreRefusal(const StorePurchaseUpdate& purchase, const AccountRequestScope& scope,
                      const std::optional<std::string>& reason);

}  // namespace korvel::app
