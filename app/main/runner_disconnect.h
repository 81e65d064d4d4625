#pragma once

// The runner's general disconnect: "disconnect" without arguments on "com.korvelvpn.vpn".
// The future fails with the channel's error (an error answer, no handler, not implemented).

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/channels/binary_messenger.h"

namespace korvel::app {

inline constexpr const char* kRunnerVpnChannel = "com.korvelvpn.vpn";

toolkit::async::Future<void> runnerDisconnect(toolkit::channels::BinaryMessenger& messenger);

}  // namespace korvel::app
