#include "app/services/protocols/windows/proxy_engine_config.h"

namespace korvel::app {

toolkit::async::Future<std::string> prepareProxyEngineConfig(VPNProtocolType type, std::string config) {
  (void)type;
  return toolkit::async::makeReadyFuture(std::move(config));
}

}  // namespace korvel::app
