#include "app/pages/settings/protocol_ports/page/protocol_ports_page.h"

#include <utility>

#include "app/pages/settings/protocol_ports/page/protocol_ports_page_state.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

toolkit::async::Task<> dropCachesTask(std::string serviceId) {
  // The kept Draxo profile names the port its enrollment was given: without it the reconnect
  // enrols again and the backend hands out the port the new plan's override asks for. The
  // offline copy stays for a start without the backend.
  toolkit::async::Future<void> profile = DraxoProfileCache::invalidate(serviceId, nullptr, /*keepOffline=*/true);
  co_await profile;
  toolkit::async::Future<void> services =
      ActiveServicesCacheService::instance().invalidateAfterReinstallOrChangeLocation(std::move(serviceId));
  co_await services;
}

}  // namespace

toolkit::async::Future<void> dropProtocolPortsServiceCache(std::string serviceId) {
  return dropCachesTask(std::move(serviceId)).future();
}

toolkit::async::Future<bool> reconnectProtocolPortsService(std::string serviceId) {
  return MyVPN::reconnectIfActive(std::move(serviceId));
}

std::shared_ptr<toolkit::ui::StateBase> ProtocolPortsPage::createState() const {
  return std::make_shared<ProtocolPortsPageState>();
}

}  // namespace korvel::app
