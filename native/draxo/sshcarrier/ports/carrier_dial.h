#pragma once

// The port-fallback dial of a carrier: a node is tried on its ordered candidate ports in a
// staggered race (one attempt every 300 ms, or at once after a failure while nothing else
// is in flight); the first TCP connection wins and the port memory of the host learns from
// every attempt.

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/runtime.h"
#include "lib/time/clock.h"
#include "native/draxo/sshcarrier/settings/ssh_config.h"

namespace korvel::core::ports {

inline constexpr time::Duration kPortStagger = std::chrono::milliseconds(300);
// One port attempt: the longer bound for the first candidate when it is port 22, a
// verified port, or the host's first dial; the shorter one for every other attempt.
inline constexpr time::Duration kFirstPortAttempt = std::chrono::milliseconds(1500);
inline constexpr time::Duration kPortAttempt = std::chrono::milliseconds(1200);

// A dial function (token, network, "host:port") over `base` that races the candidate ports
// of the host and answers a trackedCarrierConn. An address without host and port goes to
// `base` unchanged. Failures: candidate 0's error, else the first time-out, else the first
// error, else the token's error. `tunnelCtx` is the life of the tunnel the carriers serve.
draxo::SSHDialFunc carrierDialWithFallbackCtx(runtime::Runtime& rt, draxo::SSHDialFunc base,
                                              runtime::CancelToken tunnelCtx);

}  // namespace korvel::core::ports
