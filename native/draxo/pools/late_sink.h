#pragma once

// Sessions that a carrier dial completes after it has answered (further channels of one SSH
// connection) go to the pool that asked for the dial, through its dial context.

#include "lib/runtime/cancel_token.h"
#include "native/draxo/sshcarrier/ssh_sessions.h"

#include <functional>

namespace korvel::core::pools {

using LateSessionSink = std::function<void(draxo::SessionPtr)>;

// The dial context with `sink` for late sessions.
runtime::CancelToken withLateSink(const runtime::CancelToken& ctx, LateSessionSink sink);
// The sink the pool put into the dial context, or none (empty function).
LateSessionSink lateSink(const runtime::CancelToken& ctx);

}  // namespace korvel::core::pools
