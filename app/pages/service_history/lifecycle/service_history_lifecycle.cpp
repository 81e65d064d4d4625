// The service history page's life: its state made, opened, told of a language, closed and
// drawn.

#include <memory>
#include <utility>

#include "app/pages/service_history/actions/history_load.h"
#include "app/pages/service_history/state/service_history_state.h"
#include "app/pages/service_history/view/history_view.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/locations/service_place.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;

std::shared_ptr<ui::StateBase> ServiceHistoryPage::createState() const {
  return std::make_shared<ServiceHistoryState>();
}

// Opening: the screen event, the scope, the place names; the first load waits for the
// page's language (didChangeDependencies).
void ServiceHistoryState::initState() {
  AppActionEvents::screen("service_history");
  _consumerAccount = props().accountScope ? *props().accountScope
                                          : captureAccountRequestScope(MyApiAccountClient::instance());
  _expanded = props().initiallyExpanded;
  ServicePlaceCatalog::instance().warm().ignore();
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  _catalogListener = ServicePlaceCatalog::instance().revision().addScopedListener([weak] {
    if (std::shared_ptr<ServiceHistoryState> page = mountedPage(weak)) page->rebuild();
  });
}

// A change of the app's language shows the cached list of the new language, if any, and
// reloads.
void ServiceHistoryState::didChangeDependencies() {
  history_page::languageKnown(self(), ui::Localizations::of(context()).languageCode());
}

// Closing: the page keeps no timer; loads and actions still on the network end at their
// next check.
void ServiceHistoryState::dispose() { _catalogListener.reset(); }

ui::WidgetPtr ServiceHistoryState::build(ui::BuildContext& context) {
  return history_view::buildServiceHistoryView(*this, context);
}

}  // namespace korvel::app
