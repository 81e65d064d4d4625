// The free page's lifecycle: the state it creates, what starts when it opens (the page-view
// event, the app-lifecycle observer, the load), the re-read of a configuration changed on
// another device when the app comes back to the foreground, and its build.

#include <memory>

#include "app/pages/free_tier/free_vpn_page.h"
#include "app/pages/free_tier/load/free_vpn_load.h"
#include "app/pages/free_tier/state/free_vpn_page_state.h"
#include "app/pages/free_tier/view/free_vpn_view.h"
#include "app/services/analytics/free_analytics.h"
#include "app/services/connection/connection_state.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

std::shared_ptr<ui::StateBase> FreeVpnPage::createState() const { return std::make_shared<FreeVpnPageState>(); }

void FreeVpnPageState::initState() {
  FreeAnalytics::track("free_page_view", {{"placement", placement()}});
  _binding = &ui::WidgetsBinding::of(context());
  _binding->addObserver(this);
  if (ConnectionState* connection = installedConnectionStateOrNull()) {
    std::weak_ptr<FreeVpnPageState> weak = self();
    _connectionListener = connection->connectionRevision.addScopedListener([weak] {
      std::shared_ptr<FreeVpnPageState> page = weak.lock();
      if (page && page->mounted()) page->setState();
    });
  }
  startLoad(*this);
}

void FreeVpnPageState::dispose() {
  if (_binding) _binding->removeObserver(this);
  _binding = nullptr;
  _connectionListener.reset();
  // A load still waiting stops at its next step.
  ++loadGeneration;
  ++upsellGeneration;
  ui::State<FreeVpnPage>::dispose();
}

void FreeVpnPageState::didChangeAppLifecycleState(ui::AppLifecycleState state) {
  if (state != ui::AppLifecycleState::resumed || loading || busy || !_settingsSaved()) return;
  Task<bool> adopting = adoptServerConfig(self(), false);
  (void)adopting;
}

ui::WidgetPtr FreeVpnPageState::build(ui::BuildContext& context) { return buildFreeVpnPage(*this, context); }

}  // namespace korvel::app
