#pragma once

#include <string>

#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

// Loads the bridge's tunnel core from its vpn folder on first use (see LoadDraxoCore of
// draxo/core/core_binding.h); the first Draxo connect does.
bool LoadDraxoCore(VpnBridge& bridge, std::string& error);

}  // namespace korvel::runner
