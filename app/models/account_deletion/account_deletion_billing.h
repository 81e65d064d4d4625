#pragma once

// AccountDeletionBilling: what is still billed for the account, shown before it is deleted:
// subscriptions by store ("apple", "googleplay", "site") with their renewal ("on", "off",
// "unknown"), and whether the backend's list is whole. The empty value (nothing known) is
// incomplete with no subscriptions.
//
//   AccountDeletionBilling b = AccountDeletionBilling::fromJson(data);
//   if (!b.complete) showRetryCard();

#include <string>
#include <vector>

#include "lib/json/json.h"

namespace korvel::app {

struct DeletionBillingSubscription {
  std::string provider;
  std::string renewal;
  friend bool operator==(const DeletionBillingSubscription&, const DeletionBillingSubscription&) = default;
};

struct AccountDeletionBilling {
  bool complete = false;
  std::vector<DeletionBillingSubscription> subscriptions;

  // "subscriptions" must be a list (else the empty value); an item that is not an object
  // with a known provider and renewal is skipped and makes the list incomplete; complete
  // only for a JSON true.
  static AccountDeletionBilling fromJson(const json::Json& data);

  friend bool operator==(const AccountDeletionBilling&, const AccountDeletionBilling&) = default;
};

}  // namespace korvel::app
