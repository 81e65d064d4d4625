/*
 * Passes the bridge's core binding, module loader and vpn folder to the binding's loader.
 */
#include "windows/vpn_bridge/draxo/connect/load_core.h"

namespace korvel::runner {

bool LoadDraxoCore(VpnBridge& bridge, std::string& error) {
  return LoadDraxoCore(bridge.draxoCore, bridge.modules, VpnFolderPath(bridge), error);
}

}  // namespace korvel::runner
