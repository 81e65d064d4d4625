#include "windows/vpn_bridge/draxo_channel.h"

namespace korvel::runner {

namespace {

using toolkit::channels::EncodableList;
using toolkit::channels::EncodableMap;
using toolkit::channels::EncodableValue;

EncodableValue capabilities() {
  return EncodableMap{{EncodableValue("wire_major"), EncodableValue(std::int32_t{1})},
                      {EncodableValue("packet_adapter"), EncodableValue(true)},
                      {EncodableValue("owned_operations"), EncodableValue(std::int32_t{1})}};
}

EncodableValue routeCheck(const VpnBridge&) {
  // No tunnel adapter yet: its interface index is 0 and the best-route check is not made.
  return EncodableMap{{EncodableValue("known"), EncodableValue(false)},
                      {EncodableValue("captured"), EncodableValue(false)},
                      {EncodableValue("tunnel_if"), EncodableValue(std::int64_t{0})},
                      {EncodableValue("best_if"), EncodableValue(std::int64_t{0})}};
}

EncodableValue adapterState() {
  return EncodableMap{{EncodableValue("known"), EncodableValue(false)},
                      {EncodableValue("ipv4"), EncodableValue(false)},
                      {EncodableValue("dns"), EncodableValue(false)}};
}

}  // namespace

void HandleDraxoMethodCall(VpnBridge& bridge, const toolkit::channels::MethodCall& call,
                           toolkit::channels::MethodResult result) {
  const auto& method = call.method;
  if (method == "capabilities") {
    result.success(capabilities());
  } else if (method == "status") {
    result.success(EncodableValue("disconnected"));
  } else if (method == "routeCheck") {
    result.success(routeCheck(bridge));
  } else if (method == "adapterState") {
    result.success(adapterState());
  } else if (method == "diagnostics") {
    result.success(EncodableValue(EncodableList{}));
  } else if (method == "qualityMetrics") {
    result.success(EncodableValue());
  } else if (method == "clearDiagnostics" || method == "clearBlockedEvents") {
    result.success(EncodableValue(true));
  } else if (method == "blockedEvents") {
    result.success(EncodableValue("[]"));
  } else if (method == "appRoutesStatus") {
    result.success(EncodableValue("off"));
  } else {
    result.notImplemented();
  }
}

}  // namespace korvel::runner
