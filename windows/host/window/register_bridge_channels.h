#pragma once

// RegisterBridgeChannels: creates the bridge's four method channels on the engine's
// messenger with the standard method codec, in this order, stores each in its bridge slot
// (freeing one stored there before) and installs its handler:
//   "com.korvelvpn.vpn"             -> HandleVpnMethodCall
//   "app.korvelvpn/draxo"           -> HandleDraxoMethodCall
//   "app.korvelvpn/artifact_export" -> ArtifactExportChannel
//   "app.korvelvpn/desktop_login"   -> LaunchAtLoginChannel
// The handler objects must outlive the bridge's channels.

#include "platform/toolkit/channels/binary_messenger.h"
#include "windows/host/export/artifact_export_channel.h"
#include "windows/host/login/launch_at_login_channel.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

void RegisterBridgeChannels(VpnBridge& bridge, toolkit::channels::BinaryMessenger& messenger,
                            ArtifactExportChannel& artifactExport, LaunchAtLoginChannel& launchAtLogin);

}  // namespace korvel::runner
