/*
 * Fills the recurring subscriptions and the home country from the backend, and answers a payment
 * left unfinished outside the app. Both coroutines hold the page strongly while they wait, which
 * keeps the object alive but not mounted or current, so they test it again before writing. The
 * recurring load can be started again while one is running and therefore also carries a token. The
 * reaction to an unfinished payment does not wait; the listener registered in initState calls it.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/rescue/checkout_account.h"
#include "app/pages/subscription/rescue/rescue_offers.h"
#include "app/pages/subscription/slots/shared_seats.h"
#include "app/pages/subscription/start/page_start.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/services/checkout/recurring/recurring_subscription_calls.h"
#include "app/services/checkout/rescue/binding_rescue.h"
#include "app/services/split_intent/split_home.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

namespace {

bool countsAsRecurring(const RecurringSubscription& s) {
  return s.managedBy == "gateway" && (s.status == "active" || s.status == "past_due");
}

}  // namespace

async::Task<void> loadRecurringSubscription(std::shared_ptr<SubscriptionPageState> page) {
  if (isGuestNopay(*page)) {
    page->rebuild([&] {
      page->_recurring.reset();
      page->_sharedRecurring.reset();
      // Marked as loaded although nothing was requested, so that "none" can be told from "not read
      // yet".
      page->_recurringLoaded = true;
    });
    co_return;
  }
  const RequestToken token = newRequestToken();
  // Stored before the request, which makes an older call stale at once. If a load after a purchase
  // overtakes the first one, the first finds another token here and drops its answer.
  page->_recurringRequestToken = token;
  const std::weak_ptr<ui::StateBase> weak = page->weak_from_this();
  // The test captures the page weakly, so a copy held by the request does not keep the page alive.
  // Tokens are compared by pointer; the number inside is the same for all of them.
  const CurrencyTest stillMine = [weak, token] {
    std::shared_ptr<SubscriptionPageState> p = SubscriptionPageState::mountedPage(weak);
    return p != nullptr && p->_consumerCurrent() && p->_recurringRequestToken == token;
  };
  // Named before the await: g++ 12 destroys temporaries of a co_await expression twice.
  GetRecurringSubscriptionsArgs args{.accountScope = page->_consumerAccount, .isCurrent = stillMine};
  const std::vector<RecurringSubscription> all = co_await getRecurringSubscriptions(std::move(args));
  // A stale answer changes nothing, not even _recurringLoaded.
  if (!stillMine()) co_return;
  std::optional<RecurringSubscription> first;
  std::optional<RecurringSubscription> shared;
  // Does not stop at the first match, because the shared one may come later. For personal active,
  // shared past_due, shared active, the first two are kept; a shared one at the head fills both.
  for (const RecurringSubscription& s : all) {
    if (!countsAsRecurring(s)) continue;
    if (!first) first = s;
    if (!shared && s.vpnTier == "shared") shared = s;
  }
  page->rebuild([&] {
    page->_recurring = std::move(first);
    page->_sharedRecurring = std::move(shared);
    page->_recurringLoaded = true;
    // Runs after the assignments and in the same rebuild, so the floor is applied with the new
    // subscriptions in place and one redraw covers both.
    applySharedUpgradeFloor(*page);
  });
}

async::Task<void> loadPurchaseHomeCountry(std::shared_ptr<SubscriptionPageState> page) {
  // A true _consumerCurrent() also guarantees that _consumerAccount is set, which the dereference
  // below relies on.
  if (!page->_consumerCurrent() || page->props().nopayCheckout || !page->props().onHomeDirectCommit) co_return;
  const std::string language = pageLanguageCode(*page);
  const std::optional<json::Json> reply =
      co_await getSplitHome(language, *page->_consumerAccount, page->consumerTest());
  if (!page->_consumerCurrent()) co_return;
  // No reply clears the country instead of keeping an earlier one.
  page->rebuild([&] { page->_purchaseHomeCountry = reply ? DirectCountry::fromResponse(*reply) : std::nullopt; });
}

void onExternalUnfinished(SubscriptionPageState& page) {
  const std::optional<ExternalUnfinishedCheckout>& value = BindingRescue::externalUnfinished().value();
  if (!value || value->source != "purchase") return;
  // These conditions hold back the handoff alone; the two offers below are still called while the
  // page is busy or a checkout is held.
  if (page.mounted() && !page._webBusy && !page._checkoutHeld) page.rebuild([&] { page._orderHandoffShown = true; });
  offerBindingRescue(page, "external");
  offerNopayPairDownsellRescue(page, "external");
}

}  // namespace korvel::app
