/*
 * Waits after an order to see whether anything became active, and raises the flags that show the
 * rescue cards if nothing did. The waiting runs on timers owned by the page, so stopping those
 * timers also ends the watch. Each offer tests the page state itself before it sets its flag and
 * sends its event.
 */
#include "app/pages/subscription/rescue/rescue_offers.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/pages/subscription/pricing/checkout_country.h"
#include "app/pages/subscription/pricing/web_methods.h"
#include "app/services/checkout/rescue/binding_rescue.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

}  // namespace

async::Task<void> rescueIfNothingActivated(std::shared_ptr<SubscriptionPageState> page,
                                           std::set<std::string> fingerprint, std::function<bool()> isCurrent,
                                           std::string trigger) {
  std::weak_ptr<ui::StateBase> weak = page->weak_from_this();
  // An empty isCurrent counts as still current. A payment started meanwhile makes this false, so
  // an old watch cannot put a card over a new checkout.
  BindingRescue::StillCurrent stillCurrent = [weak, isCurrent] {
    std::shared_ptr<SubscriptionPageState> live = SubscriptionPageState::mountedPage(weak);
    return live != nullptr && (!isCurrent || isCurrent()) && !live->_webBusy;
  };
  BindingRescue::Wait wait = [weak](time::Duration delay) {
    std::shared_ptr<SubscriptionPageState> live = SubscriptionPageState::mountedPage(weak);
    // A page that went away waits for nothing more: the check ends at its next test.
    if (!live) return async::makeReadyFuture();
    return rescueWait(*live, delay);
  };
  bool activated = true;
  try {
    async::Task<bool> watching = BindingRescue::activatedSince(std::move(fingerprint), stillCurrent, wait);
    activated = co_await watching;
  } catch (const async::BrokenPromiseException&) {
    // The page stopped its timers while closing: nothing after the wait may run.
    co_return;
  }
  if (activated) {
    page->_awaitingPaymentReturn = false;
    co_return;
  }
  // Tested again after the wait, because the page, the account or the busy flag may have changed
  // while the answer was on its way.
  if (!stillCurrent()) co_return;
  // Both offers are tried, and each may decline on its own, so one trigger can raise both cards,
  // one or none.
  offerBindingRescue(*page, trigger);
  offerNopayPairDownsellRescue(*page, trigger);
}

void offerBindingRescue(SubscriptionPageState& page, const std::string& reason) {
  // A last order method is required, since the event below dereferences it. A held checkout blocks
  // this card but not the pair offer.
  if (!page.mounted() || page._webBusy || page._checkoutHeld || !page._lastOrderMethod) return;
  // A card already on screen returns here, so a second trigger does not send the event again.
  if (page._bindingRescueShown || !bindingRescueOffered(page)) return;
  page.rebuild([&] { page._bindingRescueShown = true; });
  AppActionEvents::send("ui_action",
                        {{"action", "binding_rescue_shown"}, {"reason", reason}, {"kind", *page._lastOrderMethod}});
}

void offerNopayPairDownsellRescue(SubscriptionPageState& page, const std::string& reason) {
  if (!page.mounted() || page._webBusy) return;
  if (page._pairDownsellRescueShown || !nopayPairDownsellAvailable(page)) return;
  page.rebuild([&] { page._pairDownsellRescueShown = true; });
  AppActionEvents::send("ui_action", {{"action", "nopay_pair_downsell_rescue_shown"},
                                      {"reason", reason},
                                      {"kind", page._lastOrderMethod.value_or("")}});
}

bool bindingRescueOffered(const SubscriptionPageState& page) {
  std::vector<std::string> ids;
  for (const CheckoutMethod& method : webMethods(page)) ids.push_back(method.id);
  // The same three signs that recurringRescueOffered reads.
  const bool force = page._webRecurring || page._trialSelected || page._lastOrderRecurring;
  return BindingRescue::offered(effectiveCheckoutCountry(page), pageLanguageCode(page), ids, force);
}

bool nopayPairDownsellAvailable(const SubscriptionPageState& page) {
  const std::shared_ptr<NopayCheckoutContext>& context = page.props().nopayCheckout;
  // The order of the tests matters: the context and the plan are checked before anything is read
  // through them. A cart already on the shared tariff gets no offer.
  return context && context->plan && context->plan->pair && context->plan->exitOnly && !page._sharedTier;
}

async::Future<void> rescueWait(SubscriptionPageState& page, time::Duration delay) {
  async::Completer<void> done;
  auto timer = std::make_shared<async::Timer>();
  // The callback holds its own timer weakly. A strong pointer would make the timer own itself, and
  // removing it from the page's list would no longer free it.
  std::weak_ptr<async::Timer> weakTimer = timer;
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  *timer = async::Timer(delay, [done, weak, weakTimer] {
    // Copied to the stack, so completing does not depend on the captures of a timer that is
    // leaving the list.
    const async::Completer<void> finish = done;
    // Held until the callback ends, so leaving the set does not end the running timer.
    const std::shared_ptr<async::Timer> self = weakTimer.lock();
    if (std::shared_ptr<ui::StateBase> base = weak.lock()) {
      if (auto* live = dynamic_cast<SubscriptionPageState*>(base.get())) std::erase(live->_rescueTimers, self);
    }
    finish.complete();
  });
  // From here on the page's list is what keeps the timer alive; the callback removes its entry
  // when it fires.
  page._rescueTimers.push_back(std::move(timer));
  return done.future();
}

void stopRescueTimers(SubscriptionPageState& page) {
  // Taken out of the page first, so the loop runs over a private list that nothing reached through
  // the page can change. The timers are released when this function returns.
  std::vector<std::shared_ptr<async::Timer>> timers = std::move(page._rescueTimers);
  page._rescueTimers.clear();
  for (const std::shared_ptr<async::Timer>& timer : timers) timer->cancel();
}

}  // namespace korvel::app
