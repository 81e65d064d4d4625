// The renewal page's payment watch: a periodic timer of the event loop that reloads the page.

#include "app/pages/service_renewal/watch/payment_watch.h"

#include <memory>
#include <utility>

#include "app/pages/service_renewal/load/renewal_load.h"

namespace korvel::app {

namespace {

// A watch is current while the page is, its token is the newest watch and the order action
// it started under is still the newest one.
bool watchCurrent(const ServiceRenewalState& page, const RenewalToken& watch, const RenewalToken& action) {
  return page._consumerCurrent() && page._watchToken == watch && page._actionToken == action;
}

}  // namespace

void stopPaymentWatch(ServiceRenewalState& page) {
  if (page._watchTimer) page._watchTimer->cancel();
  page._watchTimer.reset();
}

void _watchPayment(ServiceRenewalState& page) {
  if (!page._consumerCurrent()) return;
  stopPaymentWatch(page);
  const RenewalToken watch = newRenewalToken();
  page._watchToken = watch;
  const RenewalToken action = page._actionToken;
  page._watchTicks = 0;

  auto timer = std::make_shared<toolkit::async::Timer>();
  std::weak_ptr<toolkit::ui::StateBase> weakPage = page.weak_from_this();
  std::weak_ptr<toolkit::async::Timer> weakTimer = timer;
  *timer = toolkit::async::Timer::periodic(kRenewalWatchPeriod, [weakPage, weakTimer, watch, action] {
    std::shared_ptr<ServiceRenewalState> state = ServiceRenewalState::mountedPage(weakPage);
    const bool current = state != nullptr && watchCurrent(*state, watch, action);
    if (current) state->_watchTicks += 1;
    if (current && state->_watchTicks <= kRenewalWatchMaxReloads) {
      CurrencyTest stillWatching = [weakPage, watch, action] {
        std::shared_ptr<ServiceRenewalState> s = ServiceRenewalState::mountedPage(weakPage);
        return s != nullptr && watchCurrent(*s, watch, action);
      };
      _load(state, {.callerCurrent = std::move(stillWatching), .replaceActions = false}).ignore();
      return;
    }
    std::shared_ptr<toolkit::async::Timer> self = weakTimer.lock();
    if (self) self->cancel();
    if (state != nullptr && self != nullptr && state->_watchTimer == self) state->_watchTimer.reset();
  });
  page._watchTimer = std::move(timer);
}

}  // namespace korvel::app
