#include "app/pages/subscription/state/subscription_page_state.h"

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {

namespace ui = toolkit::ui;

void SubscriptionPageState::initState() {
  _consumerAccount = props().accountScope ? *props().accountScope
                                          : captureAccountRequestScope(MyApiAccountClient::instance());
  _trialPageAccountRevision = MyAPI::accountRevision().value();
  _binding = &ui::WidgetsBinding::of(context());
  _binding->addObserver(this);
  _webRoute = true;
}

void SubscriptionPageState::dispose() {
  if (_binding) _binding->removeObserver(this);
  _binding = nullptr;
  _catalogCancel->cancel();
  _sharedQuoteGeneration += 1;
  _sharedQuoteTimer.reset();
  for (const std::shared_ptr<toolkit::async::Timer>& timer : _rescueTimers) {
    if (timer) timer->cancel();
  }
  _rescueTimers.clear();
}

void SubscriptionPageState::didChangeAppLifecycleState(ui::AppLifecycleState state) { (void)state; }

}  // namespace korvel::app
