#pragma once

// The texts a store checkout ends with and how a failure is described.
//
// The activation-pending text ("store_activation_pending" translated) is told when a purchase
// was accepted by the store but is not (yet) active for the account; while an error callback
// is being told that very text, storeFailureMarker() is "store_activation_pending", so the
// purchase screen can tell it from a refusal inside its callback:
//
//   tellStoreError(onError, storeActivationPendingText());   // marker set during the call
//   co_await checkoutFailureMessage(productId, scope, "store_purchase_rejected", isCurrent);

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr const char* kStoreActivationPending = "store_activation_pending";
inline constexpr const char* kStorePurchaseRejected = "store_purchase_rejected";

// The translated activation-pending text; remembered as the last one produced.
std::string storeActivationPendingText();
// "store_activation_pending" while an error callback is told the activation-pending text.
const std::optional<std::string>& storeFailureMarker();
// Tells `onError` the text; when it is the last activation-pending text produced, with the
// marker set for the duration of the call (cleared afterwards, also when the call throws).
void tellStoreError(const std::function<void(const std::string&)>& onError, const std::string& text);
void resetStoreCheckoutMessages();

// A failure's short description: a platform error's code, else the error's type name.
std::string storeErrorDetail(const std::exception_ptr& error);

// The store error reads as the user's cancellation (by its code or its message).
bool storeErrorReadsAsCancel(const std::string& code, const std::string& message);

// What a checkout that the recovery did not deliver tells its caller. A rejected purchase
// of a one-time product is "store_purchase_rejected"; of a subscription, after a fresh look
// at the account's services, "store_subscription_already_active" when a service of the
// account (not a guest's) is billed through the App Store, else "store_purchase_rejected";
// every other refusal, and an account no longer current, the activation-pending text.
toolkit::async::Task<std::string> checkoutFailureMessage(std::string productId, AccountRequestScope scope,
                                                         std::optional<std::string> refusal,
                                                         CurrencyTest isCurrent);

// The account's services; none when the call failed.
toolkit::async::Task<std::optional<ActiveServiceList>> freshStoreServices(AccountRequestScope scope,
                                                                          CurrencyTest isCurrent);

}  // namespace korvel::app
