#include "windows/host/window/register_bridge_channels.h"

#include "windows/vpn_bridge/draxo/channel/draxo_channel.h"
#include "windows/vpn_bridge/vpn_channel.h"

namespace korvel::runner {

namespace {

using toolkit::channels::MethodCall;
using toolkit::channels::MethodChannel;
using toolkit::channels::MethodResult;

void store(std::unique_ptr<MethodChannel>& slot, const char* name, toolkit::channels::BinaryMessenger& messenger,
           MethodChannel::MethodCallHandler handler) {
  slot.reset();
  slot = std::make_unique<MethodChannel>(name, messenger);
  slot->setMethodCallHandler(std::move(handler));
}

}  // namespace

void RegisterBridgeChannels(VpnBridge& bridge, toolkit::channels::BinaryMessenger& messenger,
                            ArtifactExportChannel& artifactExport, LaunchAtLoginChannel& launchAtLogin) {
  store(bridge.vpnChannel, kVpnChannelName, messenger,
        [&bridge](MethodCall call, MethodResult result) { HandleVpnMethodCall(bridge, call, std::move(result)); });
  store(bridge.draxoChannel, kDraxoChannelName, messenger,
        [&bridge](MethodCall call, MethodResult result) { HandleDraxoMethodCall(bridge, call, std::move(result)); });
  store(bridge.artifactExportChannel, kArtifactExportChannel, messenger,
        [&artifactExport](MethodCall call, MethodResult result) {
          artifactExport.HandleMethodCall(std::move(call), std::move(result));
        });
  store(bridge.desktopLoginChannel, kDesktopLoginChannel, messenger,
        [&launchAtLogin](MethodCall call, MethodResult result) {
          launchAtLogin.HandleMethodCall(std::move(call), std::move(result));
        });
}

}  // namespace korvel::runner
