#pragma once

// PurchaseErrorHandler: what to tell the user after a store purchase failed. A purchase the
// user cancelled shows nothing; everything else shows one translated message.
//
//   PurchaseErrorResult shown = PurchaseErrorHandler::handleError(std::current_exception());
//   if (shown.showMessage) toast(*shown.message);
//
// A platform error (toolkit::channels::ChannelError: code and message) is read by its code
// (case-sensitive) and its lower-cased message: a cancel code or "cancelled by the user" /
// "user cancelled" in the message shows nothing; a code with "network" or "connection" the
// network text; with "payment" or "billing" the payment text; with "store" the store text
// followed by " (<code>[: <message>])"; anything else "failure_to_buy_please_try_again". A
// text error (a thrown std::string, or the text itself) containing a cancel word in any
// capitals shows nothing, any other text the general failure text.

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

struct PurchaseErrorResult {
  bool showMessage = false;
  std::optional<std::string> message;

  static PurchaseErrorResult show(std::string message) { return {.showMessage = true, .message = std::move(message)}; }
  // A cancelled purchase: nothing to show.
  static PurchaseErrorResult cancelled() { return {}; }
  bool operator==(const PurchaseErrorResult&) const = default;
};

class PurchaseErrorHandler {
 public:
  static PurchaseErrorResult handleError(const std::exception_ptr& error);
  // A platform error's code and message (none: empty).
  static PurchaseErrorResult handlePlatformError(const std::string& code, const std::optional<std::string>& message);
  static PurchaseErrorResult handleText(std::string_view error);
};

}  // namespace korvel::app
