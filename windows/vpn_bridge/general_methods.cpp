#include "windows/vpn_bridge/general_methods.h"

#include <mutex>

#include "lib/log/log.h"
#include "windows/vpn_bridge/engine_protocols.h"
#include "windows/vpn_bridge/openvpn_methods.h"
#include "windows/vpn_bridge/proxy_engine_methods.h"

namespace korvel::runner {

void Connect(VpnBridge& bridge, BridgeResult result, const std::string& config, const std::string& protocol) {
  XrayConnect(bridge, std::move(result), config, protocol);
}

void Disconnect(VpnBridge& bridge, BridgeResult result) {
  std::lock_guard engine(bridge.engineLock);
  if (bridge.activeProtocol != kOpenVpnProtocol) {
    XrayDisconnect(bridge, std::move(result));
    return;
  }
  auto context = OpenVpnContextOf(bridge);
  result.answer(openvpn::OpenVPNDisconnect(context));
}

void GetStatus(VpnBridge& bridge, BridgeResult result) {
  std::lock_guard engine(bridge.engineLock);
  if (bridge.activeProtocol != kOpenVpnProtocol) {
    XrayGetStatus(bridge, std::move(result));
    return;
  }
  auto context = OpenVpnContextOf(bridge);
  const std::string state = openvpn::OpenVpnStatus(context);
  // In the process log too: the program's own tests see the app reach the bridge there.
  if (result.success(state)) log::debug("vpn_bridge", "status answered: " + state);
}

}  // namespace korvel::runner
