#pragma once

// The account deletion calls on the main API client (its current base, steps and headers):
// the billing notice data, the deletion capability and the deletion itself
// (MyAPI::deleteAccount with a capability, defined in account_deletion_call.cpp).
//
//   AccountDeletionBilling billing = co_await getAccountDeletionBilling();
//   DataOrFailure<AccountDeletionConfirmation> capability = co_await getDeletionConfirmation();

#include "app/models/account_deletion/account_deletion_billing.h"
#include "app/models/account_deletion/account_deletion_confirmation.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr time::Duration kDeletionBillingTimeout = std::chrono::seconds(10);
// The most a deletion answer (capability, billing, receipt) may hold.
inline constexpr std::size_t kDeletionReplyBytes = 64 * 1024;

// GET "/account/deletion-billing"; never a failure: anything but a 200 success envelope with
// an object "data" gives the empty value.
toolkit::async::Task<AccountDeletionBilling> getAccountDeletionBilling();

// GET "/account/registration-provider", bound to the session current when it starts;
// "account_identity_changed" when it changed meanwhile, "confirmation_unavailable" for an
// unusable capability, else the answer's code (accountConfirmationFailureCode).
toolkit::async::Task<DataOrFailure<AccountDeletionConfirmation>> getDeletionConfirmation();

}  // namespace korvel::app
