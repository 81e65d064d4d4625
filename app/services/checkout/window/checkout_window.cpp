/*
 * Checks a payment URL and hands it to the external browser, turning the launcher's yes or no into
 * an outcome. The two payment entry points meet in openChecked, which answers a refused URL with a
 * ready future and passes an accepted one to the coroutine that awaits the launch. openExternally
 * and launchExternalUrl do not run that check.
 */
#include "app/services/checkout/window/checkout_window.h"

#include <exception>
#include <set>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/site/korvel_outbound_links.h"
#include "lib/log/log.h"
#include "lib/text/ascii_case.h"
#include "lib/text/url.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;

// Takes the URL by value, so the coroutine owns it across the wait. A launch that throws and one
// that answers false both end as failed.
Task<CheckoutOutcome> openExternallyTask(std::string url) {
  bool opened = false;
  try {
    Future<bool> launching = launchUrl(std::move(url), LaunchMode::externalApplication);
    opened = co_await launching;
  } catch (...) {
    opened = false;
  }
  if (!opened) log::debug("CHECKOUT", "the browser did not open the payment page");
  co_return opened ? CheckoutOutcome::external : CheckoutOutcome::failed;
}

// The check every open makes; a refused URL is named in the log by its reason only (a
// payment URL carries the order's secrets).
Future<CheckoutOutcome> openChecked(std::string url, std::string_view caller) {
  if (std::optional<std::string> refusal = paymentUrlRefusal(url)) {
    log::debug("CHECKOUT", std::string(caller) + ": payment page refused (" + *refusal + ")");
    return toolkit::async::makeReadyFuture(CheckoutOutcome::failed);
  }
  return CheckoutWindow::openExternally(std::move(url));
}

}  // namespace

std::optional<std::string> paymentUrlRefusal(std::string_view url) {
  // A link of another scheme is named as such even when the rest would not parse.
  const std::string_view scheme = text::urlScheme(url);
  // Text with no scheme goes on to the parser, so pay.example.test/checkout is called unreadable
  // and not a link of the wrong scheme.
  if (!scheme.empty() && text::asciiLower(scheme) != "https") return "checkout_link_not_https";
  const std::optional<text::Url> parsed = text::Url::parse(url);
  if (!parsed) return "checkout_link_unreadable";
  if (parsed->schemeLower() != "https") return "checkout_link_not_https";
  if (!parsed->hasAuthority() || parsed->bareHost().empty()) return "checkout_link_no_host";
  return std::nullopt;
}

std::string checkoutFailureText(std::string_view url) {
  // The outcome carries no reason, so the check is run again; pass the same URL that was given to
  // the open call.
  return MyAPI::tr(paymentUrlRefusal(url).value_or("checkout_open_failed"));
}

Future<CheckoutOutcome> CheckoutWindow::openPayment(std::string url, std::string purpose, OpenPaymentArgs) {
  // The view may point into purpose: openChecked is no coroutine and has finished with it before
  // returning.
  return openChecked(std::move(url), purpose.empty() ? std::string_view("checkout") : std::string_view(purpose));
}

Future<CheckoutOutcome> CheckoutWindow::open(std::string url, std::vector<std::string>, std::vector<std::string>,
                                             std::string) {
  return openChecked(std::move(url), "checkout");
}

Future<CheckoutOutcome> CheckoutWindow::openExternally(std::string url) {
  return openExternallyTask(std::move(url)).future();
}

Future<bool> CheckoutWindow::launchExternalUrl(std::string url) {
  return launchUrl(std::move(url), LaunchMode::externalApplication);
}

std::vector<std::string> CheckoutWindow::cancelPrefixes() {
  std::vector<std::string> prefixes;
  for (const std::string& host : KorvelOutboundLinks::ownedHosts()) prefixes.push_back("https://" + host + "/account-page");
  return prefixes;
}

}  // namespace korvel::app
