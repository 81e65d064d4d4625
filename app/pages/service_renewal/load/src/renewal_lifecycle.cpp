// The renewal page's life: its start (the scope, the initial choices from the props, the
// opening event and the first load), its frames (the view of the state), its disposal (the
// watch stops) and its return to the foreground (a new watch while a payment is awaited, then
// a reload).

#include <memory>

#include "app/pages/service_renewal/load/renewal_load.h"
#include "app/pages/service_renewal/state/service_renewal_state.h"
#include "app/pages/service_renewal/view/service_renewal_view.h"
#include "app/pages/service_renewal/watch/payment_watch.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"

namespace korvel::app {

namespace ui = toolkit::ui;

void ServiceRenewalState::initState() {
  const ServiceRenewalPageProps& props = this->props();
  _consumerAccount = props.accountScope ? *props.accountScope
                                        : captureAccountRequestScope(MyApiAccountClient::instance());
  _useBalance = props.useReferralBalance;
  _method = props.fullPage ? "" : "stripe_card";
  _subscribeMode = props.initialSubscribe;
  AppActionEvents::send("vpn_renew_opened", {{"service_id", props.serviceId}, {"entry", "app"}});
  _binding = &ui::WidgetsBinding::of(context());
  _binding->addObserver(this);
  _load(self(), {.replaceActions = true}).ignore();
}

ui::WidgetPtr ServiceRenewalState::build(ui::BuildContext& context) { return buildServiceRenewalView(*this, context); }

void ServiceRenewalState::dispose() {
  if (_binding) _binding->removeObserver(this);
  _binding = nullptr;
  stopPaymentWatch(*this);
  _watchToken.reset();
}

void ServiceRenewalState::didChangeAppLifecycleState(ui::AppLifecycleState state) {
  if (state != ui::AppLifecycleState::resumed || !mounted()) return;
  ui::ModalRoute* route = ui::ModalRoute::of(context());
  if (route != nullptr && !route->isCurrent()) return;
  if (_awaitingPayment && !_busy && !_watchTimer) _watchPayment(*this);
  _load(self(), {.replaceActions = false}).ignore();
}

}  // namespace korvel::app
