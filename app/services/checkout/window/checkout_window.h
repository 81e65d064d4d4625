#pragma once

// CheckoutWindow: where every web payment of the app is opened. On this platform the window
// is the user's external browser: the payment URL is handed to it and nothing more is
// learnt, so callers check the order with the backend afterwards (on return to the app or
// by polling). Only an https URL with a host is opened; anything else answers `failed`
// without opening anything and writes the reason (never the URL) to the log.
//
//   CheckoutOutcome outcome = co_await CheckoutWindow::openPayment(paymentUrl, "renewal");
//   if (outcome == CheckoutOutcome::failed) showError(checkoutFailureText(paymentUrl));
//
// Static members only; runs on the app's event loop. The launch goes through launchUrl of
// KorvelOutboundLinks, so a payment page asked for by an account that was signed out
// meanwhile is not opened.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

// The result of opening a payment page. The external browser gives only `external` (handed
// over, no result known) and `failed` (not opened); callers handle all five.
enum class CheckoutOutcome {
  // Paid: refresh the account's services and show the success.
  success,
  // Cancelled by the user ("checkout_cancelled").
  cancel,
  // Like `external`; the purchase screen's return handling tells the two apart.
  closed,
  // Handed to the external browser; the caller checks the order with the backend.
  external,
  // Not opened; the caller shows an error.
  failed,
};

// The options of an in-app checkout window; accepted and not used by the external browser.
struct OpenPaymentArgs {
  bool armReturn = true;
  std::optional<std::vector<std::string>> cancelPrefixes;
  std::optional<std::vector<std::string>> successPrefixes;
  std::string title = "KorvelVPN";
};

// Why a URL is not opened as a payment page: the translation key of a text for the user
// ("checkout_link_unreadable": it does not parse as a URL; "checkout_link_not_https": its
// scheme is not https; "checkout_link_no_host": it names no host); none when it may be
// opened.
std::optional<std::string> paymentUrlRefusal(std::string_view url);

// The translated text a caller shows for a `failed` outcome of this URL: the refusal's
// text when the URL is refused, else "checkout_open_failed" (the browser did not open it).
std::string checkoutFailureText(std::string_view url);

class CheckoutWindow {
 public:
  // Opens a payment page for a caller (`purpose`: "purchase", "renewal", "gift", ...):
  // `failed` for a refused URL, else the answer of openExternally.
  static toolkit::async::Future<CheckoutOutcome> openPayment(std::string url, std::string purpose,
                                                             OpenPaymentArgs args = {});
  // The window's own open, with the same check; the prefixes, title and success callback
  // describe an in-app window and are not used here.
  static toolkit::async::Future<CheckoutOutcome> open(std::string url, std::vector<std::string> cancelPrefixes = {},
                                                      std::vector<std::string> successPrefixes = {},
                                                      std::string title = "KorvelVPN");
  // Opens the URL in the external browser: `external` when the launch succeeded, `failed`
  // when it did not (no launcher, refused by the system, the account changed meanwhile).
  static toolkit::async::Future<CheckoutOutcome> openExternally(std::string url);
  // Opens any URL in the external browser (the web order hand-off, the store-unavailable
  // sheet, the review card): the launcher's answer as it is.
  static toolkit::async::Future<bool> launchExternalUrl(std::string url);
  // "https://" + host + "/account-page" for each of the product's own web hosts, in the
  // order of KorvelOutboundLinks::ownedHosts().
  static std::vector<std::string> cancelPrefixes();
};

}  // namespace korvel::app
