/*
 * Turns the account reply into the page's checkout country, gateway verdict and default payment
 * method. applyCheckoutCountry takes the page's request and generation to checkoutCountryFor,
 * which hands back the stored future or starts loadCheckoutCountry; that coroutine changes the
 * page through applyAnswer in a single rebuild. The page can move on during a wait, so request and
 * generation are checked against it again afterwards, and a stale answer ends as none without
 * touching it. A resume replaces both values first and then takes the same path, which leaves an
 * older load that is still running stale.
 */
#include "app/pages/subscription/pricing/checkout_country.h"

#include <exception>
#include <utility>

#include "app/pages/subscription/pricing/web_method_order.h"
#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/rescue/checkout_account.h"
#include "app/pages/subscription/rescue/crypto_trial.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/checkout_gateway_sticky_session.h"
#include "app/services/checkout/trial_offer.h"
#include "app/services/checkout/window/gateway_checkout_access.h"
#include "app/services/connection/connection_state.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;

std::string upperTrimmed(std::string_view text) { return text::asciiUpper(text::trim(text)); }

// The "RU" test is exact, so the code has to arrive trimmed and in upper case; an empty code or
// "XX" fails both tests and sends the caller to its next source.
bool ruOrKnownForeign(const std::string& code) { return code == "RU" || isKnownForeignCountryCode(code); }

// The tunnel is up right now (read within 500 ms); a failure or a time-out counts as not, and
// so does a program without a connection controller (none brings a tunnel up).
Task<bool> tunnelConnectedWithin() {
  if (installedConnectionStateOrNull() == nullptr) co_return false;
  try {
    Future<bool> reading = toolkit::async::timeout(GatewayCheckoutAccess::defaultSteps().tunnelConnected(),
                                                   kCheckoutTunnelStatusTimeout);
    // Awaited inside the try, so a failed or late reading ends here as false; if it escaped, the
    // catch in loadCheckoutCountry would drop an account answer that had already arrived.
    co_return co_await reading;
  } catch (...) {
  }
  co_return false;
}

// Applies an answer to the page: the reply, the gateway verdict, the country, and a default
// method that follows the country unless the user picked one.
void applyAnswer(SubscriptionPageState& page, const DataOrFailure<AccountInfo>& answer, bool allowed, bool confirmed,
                 const std::string& effective, const std::optional<std::string>& firstBefore) {
  page._checkoutAccountInfo = answer;
  page._gatewayAllowed = allowed || confirmed;
  page._gatewayStickyConfirmed = confirmed;
  avoidDegradedDefault(page);
  // An empty country leaves the stored country and the method as they are; the verdict above is
  // applied either way.
  if (!effective.empty()) {
    const bool changed = effective != page._checkoutCountry;
    page._checkoutCountry = effective;
    if (!page._webMethodTouched) {
      const std::vector<CheckoutMethod> methods = webMethods(page);
      const bool followed = firstBefore && page._webMethod == *firstBefore;
      // With a changed country the method moves only if it was still the old list's first entry,
      // so a different selection survives. With the same country it moves only if it is not that
      // entry. Going from "DE" to "RU" with the old first method selected therefore selects the
      // first method of the new list.
      const bool follow = (changed && followed) || (!changed && !followed);
      if (!methods.empty() && follow && (!page._webBusy || effective == "IR")) page._webMethod = methods.front().id;
      // In one-time mode a crypto-only country overrides the follow rule and a busy page alike,
      // though still not a method the user touched.
      if (!methods.empty() && isCryptoOnlyCheckoutCountry(page._checkoutCountry) && !page._webRecurring) {
        page._webMethod = webMethods(page).front().id;
      }
    }
  }
  if (!page._webBusy) {
    syncRuSbpV1DefaultMode(page);
    avoidDegradedDefault(page);
  }
}

// The page and the request are taken by value so that the coroutine's own frame keeps them alive
// across its waits.
Task<std::optional<bool>> loadCheckoutCountry(std::shared_ptr<SubscriptionPageState> page,
                                              CheckoutAccountRequest request, int generation) {
  try {
    Future<DataOrFailure<AccountInfo>> reading = toolkit::async::timeout(request, kCheckoutAccountReadTimeout);
    const DataOrFailure<AccountInfo> answer = co_await reading;
    if (!checkoutContextCurrent(*page, request, generation)) co_return std::nullopt;

    const std::optional<AccountInfo>& info = answer.data();
    const std::string country = info ? upperTrimmed(info->checkoutCountry()) : std::string();
    const bool allowed = info && info->allowsGatewayCheckout();
    const int revision = page->_consumerAccount ? page->_consumerAccount->expectedAccountRevision() : 0;
    const std::string owner = info ? info->clientId() : std::string();
    CheckoutGatewayStickySession& sticky = CheckoutGatewayStickySession::instance();

    bool confirmed = false;
    // The tunnel is read only when the server refuses and a sticky confirmation exists for this
    // account, so an allowed account never pays for that extra wait.
    if (!allowed && info && sticky.hasConfirmationFor(revision, owner)) {
      Task<bool> connecting = tunnelConnectedWithin();
      const bool connected = co_await connecting;
      // Another confirmation may have come in during the wait.
      confirmed = connected && sticky.hasConfirmationFor(revision, owner);
    }
    // The tunnel reading may have suspended a second time, so the check made after the account
    // reply no longer proves the context current.
    if (!checkoutContextCurrent(*page, request, generation)) co_return std::nullopt;

    const std::string effective = sticky.effectiveCheckoutCountry(revision, owner, allowed, country, confirmed);
    // Taken before the rebuild because applyAnswer replaces the country; afterwards there would be
    // no telling whether the selected method was the old default.
    const std::vector<CheckoutMethod> before = webMethods(*page);
    const std::optional<std::string> firstBefore =
        before.empty() ? std::nullopt : std::optional<std::string>(before.front().id);
    page->rebuild([&] { applyAnswer(*page, answer, allowed, confirmed, effective, firstBefore); });
    co_return allowed || confirmed;
  } catch (...) {
  }
  // A failure or time-out in a current context answers false, not none, so applyCheckoutCountry
  // still goes on to its crypto check. The remembered future keeps that false until the request or
  // generation changes.
  if (!checkoutContextCurrent(*page, request, generation)) co_return std::nullopt;
  co_return false;
}

Task<void> resolveInstallChannel(std::shared_ptr<SubscriptionPageState> page) {
  if (!page->_consumerCurrent()) co_return;
  page->_installChannelResolving = true;
  // The channel of this installation steers nothing here (no store); the work is the country.
  applyCheckoutCountry(page).ignore();
  page->_installChannelResolving = false;
  co_return;
}

}  // namespace

std::string effectiveCheckoutCountry(const SubscriptionPageState& page) {
  // A stored " de " gives "DE" at once. A stored "XX" with the home country "ru" gives "RU", and
  // without a usable home country it stays "XX".
  const std::string checkout = upperTrimmed(page._checkoutCountry);
  if (ruOrKnownForeign(checkout)) return checkout;
  if (page._checkoutAccountInfo) {
    if (const std::optional<AccountInfo>& info = page._checkoutAccountInfo->data()) {
      const std::string home = upperTrimmed(info->homeCountry());
      if (ruOrKnownForeign(home)) return home;
    }
  }
  return checkout;
}

// Looks at the stored checkout country alone; the home country that effectiveCheckoutCountry may
// fall back to plays no part.
bool cryptoOnly(const SubscriptionPageState& page) { return isCryptoOnlyCheckoutCountry(page._checkoutCountry); }

Future<std::optional<bool>> checkoutCountryFor(std::shared_ptr<SubscriptionPageState> page,
                                               CheckoutAccountRequest request, int generation) {
  if (!checkoutContextCurrent(*page, request, generation)) {
    return toolkit::async::makeReadyFuture(std::optional<bool>());
  }
  if (page->_checkoutCountryAnswer && page->_checkoutCountryRequest && *page->_checkoutCountryRequest == request &&
      page->_checkoutCountryGeneration == generation) {
    return *page->_checkoutCountryAnswer;
  }
  page->_checkoutCountryRequest = request;
  page->_checkoutCountryGeneration = generation;
  // Dropped before the new load starts, so that effectiveCheckoutCountry does not answer from the
  // previous reply's home country meanwhile.
  page->_checkoutAccountInfo.reset();
  Future<std::optional<bool>> answer = loadCheckoutCountry(page, request, generation).future();
  page->_checkoutCountryAnswer = answer;
  return answer;
}

Task<void> applyCheckoutCountry(std::shared_ptr<SubscriptionPageState> page) {
  CheckoutAccountRequest request = trialAccount(*page);
  const int generation = page->_checkoutContextGeneration;
  Future<std::optional<bool>> answering = checkoutCountryFor(page, request, generation);
  const std::optional<bool> answer = co_await answering;
  // Tests whether there is an answer, not its value: a refused gateway (false) still reaches the
  // withdrawal. An undecided web route counts as not being on it.
  if (!answer || !checkoutContextCurrent(*page, request, generation) || !page->_webRoute.value_or(false)) co_return;
  page->rebuild([&] { withdrawTrialForCrypto(*page); });
}

void startCheckoutCountryLoad(SubscriptionPageState& page) { applyCheckoutCountry(page.self()).ignore(); }

Task<void> refreshCheckoutContext(std::shared_ptr<SubscriptionPageState> page) {
  if (!page->_consumerCurrent()) co_return;
  page->_checkoutContextRefreshing = true;
  try {
    const std::optional<CheckoutAccountRequest> trackedBefore = page->_trackedAccountSource;
    newCheckoutAccountSource(*page, /*resume=*/true);
    // Raised before the country is loaded, because applyCheckoutCountry reads the request and
    // generation when it starts and must pick up the new pair.
    page->_checkoutContextGeneration += 1;
    if (page->mounted() && page->_trackedAccountSource != trackedBefore) page->rebuild();
    Task<void> resolving = resolveInstallChannel(page);
    co_await resolving;
  } catch (...) {
    page->_checkoutContextRefreshing = false;
    throw;
  }
  page->_checkoutContextRefreshing = false;
}

void refreshCheckoutContextOnResume(SubscriptionPageState& page) {
  if (!page.mounted() || page._storePurchasing || page._webBusy || page._checkoutContextRefreshing) return;
  if (!page._webRoute && page._installChannelResolving) return;
  // The page acts for the account revision it stored; once the current revision differs, nothing
  // is requested on its behalf.
  if (page._trialPageAccountRevision != MyAPI::accountRevision().value()) return;
  refreshCheckoutContext(page.self()).ignore();
}

}  // namespace korvel::app
