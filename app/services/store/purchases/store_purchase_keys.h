#pragma once

// What a purchase update is known by: its receipt key (product id, purchase id or "", the
// server verification data, joined by "|"), the store identity it was bought under (the
// application user name the store returns, UUIDs compared without regard to case), and
// whether the store still waits for the app to complete it.
//
//   storeReceiptKey(update) == "app.korvelvpn.subscription.month|GPA.1|token"
//   normalizeStoreIdentity("0A1B...-...") == "0a1b...-..."   // other texts stay as they are

#include <optional>
#include <string>

#include "app/services/store/plugin/store_plugin.h"

namespace korvel::app {

std::string storeReceiptKey(const StorePurchaseUpdate& purchase);

// A UUID ("8-4-4-4-12" hex digits) in lower case; any other text unchanged.
std::string normalizeStoreIdentity(const std::string& identity);

// The normalised application user name the store returned with the purchase; none when it
// returned none or an empty one.
std::optional<std::string> storeIdentity(const StorePurchaseUpdate& purchase);

// An App Store purchase of the newer transaction kind.
bool isAppStoreTransaction(const StorePurchaseUpdate& purchase);

// The store waits for completion: for the App Store's newer transaction kind once purchased,
// for every other purchase when its awaiting-completion flag is set.
bool awaitsCompletion(const StorePurchaseUpdate& purchase);

}  // namespace korvel::app
