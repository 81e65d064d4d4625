#pragma once

// What a Draxo connect hands the tunnel core beside the start: the per-application route
// table and the block-notice configuration with its owner binding. The connect handler
// calls both on the UI thread, after the operation was admitted and before the start task
// is handed to a worker:
//
//   SendAppRoutesToCore(bridge, arguments);
//   std::string notice = BindBlockNoticeOwner(bridge, arguments, operation);
//   ... the start task reserves with `notice` (DraxoPrepareStartWithBlockNotice when it is
//       not empty and the core has it, else DraxoPrepareStart) ...

#include <string>

#include "platform/toolkit/channels/encodable_value.h"
#include "windows/vpn_bridge/draxo/owned_operation/operation.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

// When the loaded core has DraxoSetAppRoutes: hands it BuildAppRoutesJson of the connect
// arguments ("{}" without app_routes) and releases the reply. A reply beginning "ERR" is
// written to the debugger output as "DRAXO app routes: <reply>\n"; no reply fails the
// connect.
void SendAppRoutesToCore(VpnBridge& bridge, const toolkit::channels::EncodableMap& arguments);

// The notice configuration text the start task reserves with: empty for a runner-made id,
// without the key block_notice_configuration, or when that configuration fails its checks
// (the start then goes on without a notice). A non-empty text also makes `operation` the
// block-notice owner, under the owner lock, with the configuration's owner_epoch and
// command_nonce; otherwise the binding stays as it was.
std::string BindBlockNoticeOwner(VpnBridge& bridge, const toolkit::channels::EncodableMap& arguments,
                                 const owned_draxo::OperationPtr& operation);

}  // namespace korvel::runner
