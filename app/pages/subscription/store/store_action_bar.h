#pragma once

// The store route's action bar at the bottom of the store-route view: the selection summary
// and price, the buy button (and "store_pay_now" for the paid form of a trial offer), the
// store note under it and the legal links. It waits for the account info it buys with; a
// failed read offers a retry instead.
//
//   ui::WidgetPtr bar = storeActionBar(page, context);

#include <optional>
#include <string>

#include "app/pages/subscription/state/subscription_page_state.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

inline constexpr const char* kStoreActionBarKey = "store-action-bar";
inline constexpr const char* kStoreBuyKey = "store-buy";
inline constexpr const char* kStorePayNowKey = "store-pay-now";
inline constexpr const char* kStoreRetryAccountKey = "store-retry-account";
inline constexpr const char* kStoreNoteKey = "store-note";
inline constexpr const char* kStoreCannotPayKey = "store-cannot-pay-hint";
inline constexpr const char* kStoreSbpFallbackKey = "store-sbp-fallback-button";

// A fresh account-info read for the bar (a guest of the test drive answers at once), kept in
// _accountInfoFuture with its stamp; the bar redraws when it answers.
toolkit::async::Future<DataOrFailure<AccountInfo>> newAccountInfoFuture(SubscriptionPageState& page);

toolkit::ui::WidgetPtr storeActionBar(SubscriptionPageState& page, toolkit::ui::BuildContext& context);
// The note under the bar: the store error, and the "checkout_cannot_pay" hint (with the SBP
// fallback for a Russian customer) after a refusal the store hint covers; null when neither.
toolkit::ui::WidgetPtr storeNote(SubscriptionPageState& page, toolkit::ui::BuildContext& context,
                                 bool geoAllowed = false);
// The selection summary: "SHARED", the term, the count and the renewal mode, joined by " · ".
std::string storeSelectionSummary(const SubscriptionPageState& page, const toolkit::l10n::Localizations& texts);

}  // namespace korvel::app
