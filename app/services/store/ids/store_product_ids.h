#pragma once

// The store's product ids: "app.korvelvpn.", a family part and a term word run together.
//
//   storeProductIdForQuantity(3, 5)          == "app.korvelvpn.subscription.qty5.3months"
//   sharedOneTimeProductId(1, true, 4)       == "app.korvelvpn.shared.p.q4.month"
//   storeProductDurationMonths("app.korvelvpn.subscription.qty7.month") == 1
//   storeProductQuantity("app.korvelvpn.shared.sub.q20.12months")       == 20
//   isSharedStoreProductId("app.korvelvpn.shared.p.q1.month") == false   // no tier of one
//
// Terms are 1, 3, 6 and 12 months ("month", "3months", "6months", "12months"); quantity tiers
// run from 2 to 20 and quantity 1 has no tier part. The personal builders never fail (another
// term is written "month", a quantity above 20 is written 20); the shared builders are strict
// and throw StoreProductIdError naming the rejected argument. The gift ids spell one month
// "1month" and are fixed (store_product_id_sets.h).

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace korvel::app {

inline constexpr std::string_view kStoreProductPrefix = "app.korvelvpn.";

// A shared id asked for with a term, a quantity or a store it does not exist for.
class StoreProductIdError : public std::invalid_argument {
 public:
  StoreProductIdError(std::string name, const std::string& message, long long value)
      : std::invalid_argument(message), name(std::move(name)), value(value) {}
  std::string name;
  long long value;
};

// The term word of 1, 3, 6 or 12 months; "month" for any other term.
std::string storeTermWord(int months);

std::string storeProductIdForQuantity(int months, int quantity);
std::string storeOneTimeProductId(int months, bool googlePlay = false, int quantity = 1);
std::string storeTrialProductId(int months);
std::string sharedVpnStoreProductId(int months);
std::string sharedOneTimeProductId(int months, bool googlePlay, int quantity);
std::string sharedSubscriptionProductId(int months, int quantity = 1);
std::string sharedTrialProductId(int months);

// The term in months an id names; 0 when it names none.
int storeProductDurationMonths(std::string_view productId);
// The tier of a personal subscription tier or a shared tier; 1 for every other id.
int storeProductQuantity(std::string_view productId);

bool isSharedStoreProductId(std::string_view productId);
bool isSharedVpnStoreProductId(std::string_view productId);
// Substring tests (not anchored).
bool isStoreSubscriptionTierId(std::string_view productId);
bool isStoreTrialProductId(std::string_view productId);

}  // namespace korvel::app
