#include "windows/vpn_bridge/draxo_channel.h"

#include <string>
#include <utility>

#include "windows/vpn_bridge/draxo/core_binding.h"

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

// The core's state when it is loaded: its connect state where it reports one, else only
// whether a tunnel runs.
EncodableValue status(const VpnBridge& bridge) {
  const DraxoCoreBinding& core = bridge.draxoCore;
  if (DraxoCoreHas(core, core.state)) {
    switch (core.state()) {
      case 2:
        return EncodableValue("connected");
      case 1:
        return EncodableValue("connecting");
      default:
        return EncodableValue("disconnected");
    }
  }
  if (DraxoCoreHas(core, core.isRunning)) {
    return EncodableValue(core.isRunning() != 0 ? "connected" : "disconnected");
  }
  return EncodableValue("disconnected");
}

// The core's diagnostic journal, one entry a line; empty lines are left out.
EncodableValue diagnostics(const VpnBridge& bridge) {
  const DraxoCoreBinding& core = bridge.draxoCore;
  EncodableList lines;
  if (!DraxoCoreHas(core, core.diagnostics)) return EncodableValue(lines);
  const std::string journal = TakeCoreText(core, core.diagnostics()).value_or(std::string());
  std::size_t begin = 0;
  while (begin <= journal.size()) {
    std::size_t end = journal.find('\n', begin);
    if (end == std::string::npos) end = journal.size();
    if (end > begin) lines.emplace_back(journal.substr(begin, end - begin));
    begin = end + 1;
  }
  return EncodableValue(lines);
}

EncodableValue qualityMetrics(const VpnBridge& bridge) {
  const DraxoCoreBinding& core = bridge.draxoCore;
  if (!DraxoCoreHas(core, core.qualityMetrics)) return EncodableValue();
  auto text = TakeCoreText(core, core.qualityMetrics());
  if (!text || text->empty()) return EncodableValue();
  return EncodableValue(std::move(*text));
}

// A text query of the core, or `fallback` without the core, its export or a text.
EncodableValue coreText(const VpnBridge& bridge, DraxoCoreSlots::TextResult (*query)(), const char* fallback) {
  if (!DraxoCoreHas(bridge.draxoCore, query)) return EncodableValue(fallback);
  auto text = TakeCoreText(bridge.draxoCore, query());
  return EncodableValue(text ? std::move(*text) : std::string(fallback));
}

void clearIn(const VpnBridge& bridge, void (*clear)()) {
  if (DraxoCoreHas(bridge.draxoCore, clear)) clear();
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
    result.success(status(bridge));
  } else if (method == "routeCheck") {
    result.success(routeCheck(bridge));
  } else if (method == "adapterState") {
    result.success(adapterState());
  } else if (method == "diagnostics") {
    result.success(diagnostics(bridge));
  } else if (method == "qualityMetrics") {
    result.success(qualityMetrics(bridge));
  } else if (method == "clearDiagnostics") {
    clearIn(bridge, bridge.draxoCore.clearDiagnostics);
    result.success(EncodableValue(true));
  } else if (method == "clearBlockedEvents") {
    clearIn(bridge, bridge.draxoCore.clearBlockedEvents);
    result.success(EncodableValue(true));
  } else if (method == "blockedEvents") {
    result.success(coreText(bridge, bridge.draxoCore.blockedEvents, "[]"));
  } else if (method == "appRoutesStatus") {
    result.success(coreText(bridge, bridge.draxoCore.appRoutesStatus, "off"));
  } else {
    result.notImplemented();
  }
}

bool LoadDraxoCore(VpnBridge& bridge, std::string& error) {
  return LoadDraxoCore(bridge.draxoCore, bridge.modules, VpnFolderPath(bridge), error);
}

}  // namespace korvel::runner
