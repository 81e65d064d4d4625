#include "app/pages/settings/protocol_ports/page/protocol_ports_page.h"

#include <utility>

#include "app/pages/settings/protocol_ports/page/protocol_ports_page_state.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/connection/my_vpn.h"

namespace korvel::app {

toolkit::async::Future<void> dropProtocolPortsServiceCache(std::string serviceId) {
  return ActiveServicesCacheService::instance().invalidateAfterReinstallOrChangeLocation(std::move(serviceId));
}

toolkit::async::Future<bool> reconnectProtocolPortsService(std::string serviceId) {
  return MyVPN::reconnectIfActive(std::move(serviceId));
}

std::shared_ptr<toolkit::ui::StateBase> ProtocolPortsPage::createState() const {
  return std::make_shared<ProtocolPortsPageState>();
}

}  // namespace korvel::app
