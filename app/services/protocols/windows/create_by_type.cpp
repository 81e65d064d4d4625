// Which driver serves a kind on this platform. It lives beside the Windows engine driver,
// which needs the driver interface of the folder above, so that folder never includes this
// one.

#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/protocols/windows/windows_vpn_protocol.h"

namespace korvel::app {

std::shared_ptr<VPNProtocol> VPNProtocolFactory::createByType(VPNProtocolType type) {
  if (!isProtocolSupportedOnCurrentPlatform(type)) return nullptr;
  if (type == VPNProtocolType::korvelDraxo) return std::make_shared<DraxoVPNProtocol>();
  return std::make_shared<WindowsVPNProtocol>(type);
}

}  // namespace korvel::app
