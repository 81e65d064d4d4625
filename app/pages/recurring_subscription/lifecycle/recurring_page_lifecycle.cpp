// The page's lifecycle: opening takes the scope, follows the outside-client switch, records
// the screen view and starts the first load; closing cancels every poll's wait; build draws
// the view.

#include <memory>

#include "app/pages/recurring_subscription/load/recurring_load.h"
#include "app/pages/recurring_subscription/state/recurring_subscription_state.h"
#include "app/pages/recurring_subscription/view/recurring_view.h"
#include "app/services/client_link/rire_connect_policy.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api_account_client.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// Opening: the scope, the screen view and the first load. (This platform has no store whose
// restored purchases would reload the page.)
void RecurringSubscriptionPageState::initState() {
  _consumerAccount = props().accountScope ? *props().accountScope
                                          : captureAccountRequestScope(MyApiAccountClient::instance());
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  _rireListener = RireConnectPolicy::instance().serverEnabled().addScopedListener([weak] {
    if (std::shared_ptr<RecurringSubscriptionPageState> page = mountedPage(weak)) page->rebuild();
  });
  TrialOfferAnalytics::screenView("recurring_subscription").ignore();
  recurring_page::_load(self());
}

// Closing: every poll's wait is cancelled, so no timer of the page is left; loads, polls and
// actions still on the network end at their next check.
void RecurringSubscriptionPageState::dispose() {
  _rireListener.reset();
  recurring_page::stopPollWaits(*this);
}

ui::WidgetPtr RecurringSubscriptionPageState::build(ui::BuildContext& context) {
  return recurring_page::buildRecurringSubscriptionView(*this, context);
}

}  // namespace korvel::app
