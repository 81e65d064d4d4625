#pragma once

// RunOnBridgeWorker: every long call of the bridge's channels runs on a detached thread of
// its own, which answers the call itself through the result object (the toolkit accepts an
// answer from any thread). Workers are counted; once the shutdown began, a call is refused
// at once with channel_error::kBridgeShuttingDown (windows/errors/channel_error.h), after
// `onRefused` ran.
//
//   RunOnBridgeWorker(bridge, std::move(result), [&bridge](MethodResult r) {
//     std::lock_guard engine(bridge.engineLock);
//     ...;
//     r.success(true);
//   });
//
// A task that throws is answered "WORKER_FAILED" with the exception's text ("Unknown native
// VPN worker error" for anything that is not a standard exception). A thread the system
// refuses to start is answered "WORKER_FAILED" too, and the count goes back.

#include <functional>

#include "platform/toolkit/channels/method_result.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

using BridgeTask = std::function<void(toolkit::channels::MethodResult result)>;

void RunOnBridgeWorker(VpnBridge& bridge, toolkit::channels::MethodResult result, BridgeTask task,
                       std::function<void()> onRefused = {});

}  // namespace korvel::runner
