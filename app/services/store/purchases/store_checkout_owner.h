#pragma once

// StoreCheckoutOwner: the account and caller one store purchase is for, made when a buy
// starts. The application user name handed to the store comes back with the purchase as its
// store identity, which ties a late purchase to the checkout that launched it.
//
//   auto owner = std::make_shared<const StoreCheckoutOwner>(StoreCheckoutOwner{...});
//   if (!owner->current()) return;   // signed out, another account, or the caller gave up

#include <memory>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct StoreCheckoutOwner {
  AccountRequestScope account;
  CurrencyTest isCurrent;
  std::string appUserName;
  bool upgrade = false;
  time::WallTime openedAt{};

  // The account is still current and the caller's own test (if any) holds.
  bool current() const { return account.isCurrent() && (!isCurrent || isCurrent()); }
};

using StoreCheckoutOwnerPtr = std::shared_ptr<const StoreCheckoutOwner>;

// The caller's store account token when given, else "<invoice id>|<client id>|<service id>".
std::string checkoutAppUserName(const std::optional<std::string>& storeAccountToken, const std::string& invoiceId,
                                const std::string& clientId, const std::string& serviceId);

}  // namespace korvel::app
