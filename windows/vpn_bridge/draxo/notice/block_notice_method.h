#pragma once

// The blockNotice method of "app.korvelvpn/draxo": one block-notice request of the app,
// passed to the tunnel core's DraxoBlockNotice only for the live owner, answered with the
// core's reply unchanged. Every refusal answers kBlockNoticeUnsupportedReply
// (notice_texts.h), never an error:
//   - the argument is not a map, or the core is not loaded or lacks DraxoBlockNotice;
//   - owner_epoch and command_nonce differ from the owner binding's (owned_operation/block_notice_owner.h;
//     compared byte for byte, empty equals empty);
//   - the bound operation has a runner-made id, or is not (or no longer) the registry's
//     current operation, published and not cancelled;
//   - draxo_request is "block_notice_configure" and its configuration (under
//     block_notice_configuration, else configuration) fails its checks;
//   - the core returned no text.
// The checks run on the UI thread; a request that passes them goes to a worker
// (RunBlockNoticeTask), which takes `engineLock` for the core call, so it waits behind a
// start, stop or renewal and is admitted again after the wait. Only a bridge that is
// shutting down refuses the worker, with SHUTTING_DOWN as for every worker call.

#include <string>

#include "platform/toolkit/channels/method_call.h"
#include "platform/toolkit/channels/method_result.h"
#include "windows/vpn_bridge/bridge_result.h"
#include "windows/vpn_bridge/draxo/owned_operation/operation.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

inline constexpr const char* kBlockNoticeMethod = "blockNotice";
inline constexpr const char* kBlockNoticeConfigureRequest = "block_notice_configure";

void HandleDraxoBlockNotice(VpnBridge& bridge, const toolkit::channels::MethodCall& call,
                            toolkit::channels::MethodResult result);

// The worker's part: under `engineLock`, when `operation` is still current, published and
// not cancelled, answers DraxoBlockNotice(operation id, request) (released once; an empty
// text answered as it is), else `fallback`; `fallback` also when the core returned null.
void RunBlockNoticeTask(VpnBridge& bridge, const owned_draxo::OperationPtr& operation, const std::string& request,
                        const std::string& fallback, const BridgeResult& result);

}  // namespace korvel::runner
