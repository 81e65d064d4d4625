// The page's lifecycle: its state is made, opening follows the policy and the account and
// starts the first load, another requested service loads again, closing drops the
// listeners; build draws the view.

#include <memory>

#include "app/pages/rire_connect/rire_connect_page.h"
#include "app/pages/rire_connect/state/rire_connect_page_state.h"
#include "app/pages/rire_connect/view/rire_connect_view.h"
#include "app/services/api/my_api.h"
#include "app/services/client_link/rire_connect_policy.h"

namespace korvel::app {

namespace ui = toolkit::ui;

std::shared_ptr<ui::StateBase> RireConnectPage::createState() const { return std::make_shared<RireConnectPageState>(); }

void RireConnectPageState::initState() {
  _qrOpen = false;
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  auto onPolicy = [weak] {
    if (Self page = mountedPage(weak)) page->_onPolicyChanged();
  };
  RireConnectPolicy& policy = RireConnectPolicy::instance();
  _x2Listener = policy.multiRouteX2Enabled().addScopedListener(onPolicy);
  _policyListener = policy.policyRevision().addScopedListener(onPolicy);
  _accountListener = MyAPI::accountRevision().addScopedListener([weak] {
    if (Self page = mountedPage(weak)) page->_onAccountChanged();
  });
  _loadInitial();
}

void RireConnectPageState::didUpdateWidget(const RireConnectPage& oldWidget) {
  if (oldWidget.props.serviceId != props().serviceId) _startInitialLoad(false);
}

void RireConnectPageState::dispose() {
  _x2Listener.reset();
  _policyListener.reset();
  _accountListener.reset();
}

ui::WidgetPtr RireConnectPageState::build(ui::BuildContext& context) {
  return rire_connect::buildPage(*this, context);
}

}  // namespace korvel::app
