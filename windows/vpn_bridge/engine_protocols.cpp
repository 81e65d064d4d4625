#include "windows/vpn_bridge/engine_protocols.h"

#include "windows/vpn_bridge/xray/xray_protocols.h"

namespace korvel::runner {

bool IsXrayFamilyProtocol(std::string_view protocol) { return xray::IsXrayProtocol(protocol); }

bool IsGenericEngineProtocol(std::string_view protocol) {
  return IsXrayFamilyProtocol(protocol) || protocol == kOpenVpnProtocol;
}

}  // namespace korvel::runner
