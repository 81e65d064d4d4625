/*
 * Chooses the text a store checkout ends with and hands it to the caller's error callback.
 * checkoutFailureMessage turns a refusal into a translated text, asking freshStoreServices about
 * the account when a subscription was rejected. Each activation-pending text produced is
 * remembered in one process-wide state, and tellStoreError compares its own text with that copy to
 * decide on the failure marker. The text must therefore be produced before it is told.
 */
#include "app/services/store/purchases/store_checkout_messages.h"

#include <utility>

#include "app/services/active_services/get_active_services.h"
#include "app/services/api/my_api.h"
#include "app/services/store/ids/store_product_id_sets.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/channels/channel_exceptions.h"

namespace korvel::app {
namespace {

struct MessageState {
  std::optional<std::string> activationText;
  std::optional<std::string> failureMarker;
};

MessageState& messageState() {
  // Allocated once and never deleted, so it stays usable while other statics are destroyed at
  // exit.
  static MessageState* const instance = new MessageState();
  return *instance;
}

bool currentNativeSession(const AccountRequestScope& scope, const CurrencyTest& isCurrent) {
  return scope.isCurrentNativeSession() && (!isCurrent || isCurrent());
}

}  // namespace

std::string storeActivationPendingText() {
  std::string text = MyAPI::tr(kStoreActivationPending);
  messageState().activationText = text;
  return text;
}

const std::optional<std::string>& storeFailureMarker() { return messageState().failureMarker; }

void tellStoreError(const std::function<void(const std::string&)>& onError, const std::string& text) {
  if (!onError) return;
  MessageState& state = messageState();
  // The whole translated string is compared, so with nothing remembered, or after a reset, even
  // the same words are told without the marker.
  if (!state.activationText || *state.activationText != text) {
    onError(text);
    return;
  }
  struct Marked {
    explicit Marked(MessageState& s) : state(s) { state.failureMarker = kStoreActivationPending; }
    ~Marked() { state.failureMarker.reset(); }
    MessageState& state;
  } marked(state);
  onError(text);
}

void resetStoreCheckoutMessages() { messageState() = MessageState{}; }

std::string storeErrorDetail(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const toolkit::channels::ChannelError& platform) {
    return platform.code();
  } catch (...) {
  }
  // Reached for anything that is not a ChannelError; the rethrow above serves only to find out the
  // type.
  return toolkit::async::typeNameOf(error);
}

bool storeErrorReadsAsCancel(const std::string& code, const std::string& message) {
  if (code.find("cancelled") != std::string::npos || code.find("canceled") != std::string::npos ||
      code == "storekit2_purchase_cancelled") {
    return true;
  }
  // Only the message is compared without regard to case, and it needs the full phrase: "User
  // cancelled" matches, "Payment cancelled" does not.
  const std::string lower = text::asciiLower(message);
  return lower.find("cancelled by the user") != std::string::npos || lower.find("user cancelled") != std::string::npos;
}

toolkit::async::Task<std::string> checkoutFailureMessage(std::string productId, AccountRequestScope scope,
                                                         std::optional<std::string> refusal,
                                                         CurrencyTest isCurrent) {
  // An absent refusal also differs from the rejected code, so it ends here with the
  // activation-pending text.
  if (refusal != kStorePurchaseRejected) co_return storeActivationPendingText();
  if (!isSubscriptionStoreProduct(productId)) co_return MyAPI::tr(kStorePurchaseRejected);
  if (!currentNativeSession(scope, isCurrent)) co_return storeActivationPendingText();
  const std::optional<ActiveServiceList> services = co_await freshStoreServices(scope, isCurrent);
  // The session can change while the services are being fetched, so it is tested again before
  // their answer is used for this account.
  if (!currentNativeSession(scope, isCurrent)) co_return storeActivationPendingText();
  if (services) {
    for (const ActiveServicePtr& service : *services) {
      if (service && !service->isGuest() && service->billingMode() == "subscription_apple") {
        co_return MyAPI::tr("store_subscription_already_active");
      }
    }
  }
  co_return MyAPI::tr(kStorePurchaseRejected);
}

toolkit::async::Task<std::optional<ActiveServiceList>> freshStoreServices(AccountRequestScope scope,
                                                                          CurrencyTest isCurrent) {
  try {
    toolkit::async::Future<DataOrFailure<ActiveServiceList>> asked =
        getActiveServices({.accountScope = scope, .isCurrent = std::move(isCurrent)}).future();
    const DataOrFailure<ActiveServiceList> answer = co_await asked;
    // A successful answer without data falls through to none, the same result as a failed call.
    if (answer.isSuccess() && answer.data()) co_return *answer.data();
  } catch (const std::exception& error) {
    log::debug("store", std::string("services for the checkout not read: ") + error.what());
  }
  co_return std::nullopt;
}

}  // namespace korvel::app
