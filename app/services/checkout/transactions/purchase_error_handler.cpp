/*
 * Turns a failed purchase into silence or one message by rethrowing the stored exception and
 * sorting it by type. A platform error is judged by its code and message, a thrown text by its
 * words alone, and every other kind ends in the general failure text. No state is kept between
 * calls.
 */
#include "app/services/checkout/transactions/purchase_error_handler.h"

#include <array>

#include "app/services/api/frame/log_redaction.h"
#include "app/services/api/my_api.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/channels/channel_exceptions.h"

namespace korvel::app {

namespace {

constexpr const char* kTag = "PURCHASE";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

PurchaseErrorResult general() { return PurchaseErrorResult::show(MyAPI::tr("failure_to_buy_please_try_again")); }

}  // namespace

PurchaseErrorResult PurchaseErrorHandler::handleError(const std::exception_ptr& error) {
  if (!error) return general();
  try {
    // An exception_ptr cannot be inspected directly, so it is rethrown for the catch clauses to
    // pick by type.
    std::rethrow_exception(error);
  } catch (const toolkit::channels::ChannelError& platform) {
    return handlePlatformError(platform.code(), platform.errorMessage());
  } catch (const std::string& text) {
    return handleText(text);
  } catch (const char* text) {
    // A string_view must not be built from a null pointer, so null becomes the empty text, which
    // holds no cancel word and gives the general failure.
    return handleText(text == nullptr ? "" : text);
  } catch (...) {
    return general();
  }
}

PurchaseErrorResult PurchaseErrorHandler::handlePlatformError(const std::string& code,
                                                              const std::optional<std::string>& message) {
  const std::string text = message.value_or("");
  log::debug(kTag, "🔍 [ERROR HANDLER] PlatformException code: " + code);
  log::debug(kTag, "🔍 [ERROR HANDLER] PlatformException message: " + redactedForLog(text));
  const std::string lower = text::asciiLower(text);
  // Cancels are tested before the code families: "storekit2_purchase_cancelled" also contains
  // "store" and would otherwise show the store error.
  if (code == "storekit2_purchase_cancelled" || code == "purchase_cancelled" || code == "user_cancelled" ||
      contains(lower, "cancelled by the user") || contains(lower, "user cancelled")) {
    log::debug(kTag, "ℹ️ [ERROR HANDLER] Purchase cancelled by user - not showing error");
    return PurchaseErrorResult::cancelled();
  }
  // The first matching family wins, so "network_payment_failed" gets the network text and never
  // reaches the payment test.
  if (contains(code, "network") || contains(code, "connection"))
    return PurchaseErrorResult::show(MyAPI::tr("network_error_please_check_connection"));
  if (contains(code, "payment") || contains(code, "billing"))
    return PurchaseErrorResult::show(MyAPI::tr("payment_error_please_try_again"));
  if (contains(code, "store")) {
    // An absent and an empty message both leave only the code in the brackets.
    std::string shown = MyAPI::tr("store_error_please_try_again") + " (" + code;
    if (!text.empty()) shown += ": " + text;
    return PurchaseErrorResult::show(shown + ")");
  }
  return general();
}

PurchaseErrorResult PurchaseErrorHandler::handleText(std::string_view error) {
  const std::string lower = text::asciiLower(error);
  for (std::string_view word : std::array<std::string_view, 4>{"cancelled", "canceled", "user cancelled",
                                                               "storekit2_purchase_cancelled"}) {
    if (contains(lower, word)) {
      log::debug(kTag, "ℹ️ [ERROR HANDLER] Purchase cancelled by user (string) - not showing error");
      return PurchaseErrorResult::cancelled();
    }
  }
  return general();
}

}  // namespace korvel::app
