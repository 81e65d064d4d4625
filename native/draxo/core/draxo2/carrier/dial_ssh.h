#pragma once

// Dialling a protocol 2 carrier: one TCP connection and one SSH connection per carrier, on
// which the node runs "korvel-draxo2" as an exec request.
//
//   auto carrier = co_await DialSSH(rt, ctx, cfg);
//   if (!carrier) return carrier.error();   // ErrUnsupported: the node has no protocol 2
//   ... the carrier handshake on **carrier ...
//   (*carrier)->close();

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/ssh/client.h"
#include "native/draxo/core/draxo2/carrier/ssh_carrier2.h"
#include "native/draxo/sshcarrier/settings/ssh_config.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>

namespace korvel::core::draxo2 {

// Reaching the node's address (the address race of both addresses).
inline constexpr auto kCarrierConnectWindow = std::chrono::seconds(10);
// The SSH setup after it: the handshake, the channel and the exec request; the TCP
// connection's deadline bounds the same steps once more, and is cleared when the carrier
// is ready.
inline constexpr auto kCarrierSetupWindow = std::chrono::seconds(5);
inline constexpr auto kCarrierSetupDeadline = std::chrono::seconds(20);

// Told the outcome of one carrier's SSH handshake: none on success, else its error.
using SSHHandshakeOutcome = std::function<void(const runtime::Error& err)>;
// Called before each carrier's SSH handshake with the client settings DialSSH built (which it
// may change) and the carrier's SSH configuration; the function it returns, when there is
// one, is told the handshake's outcome.
using SSHConfigureHook = std::function<SSHHandshakeOutcome(ssh::ClientSettings& settings, const draxo::SSHConfig& cfg)>;

// The process-wide hook of every protocol 2 carrier (none: the settings stay as built). Set
// it once when the process loads, before any carrier is dialled; setting and reading it are
// safe from any thread.
void SetConfigureSSH(SSHConfigureHook hook);
SSHConfigureHook ConfigureSSH();

// A carrier to the node of `cfg`, within `ctx`. The address race is protocol 1's: the
// alternate address first, the primary after 250 ms or as soon as the alternate fails, the
// first connection wins. Every failure after the TCP connection is made closes it, and
// marks it stalled unless `ctx` was cancelled (a passed deadline of `ctx` is no
// cancellation). Errors: "draxo2: SSH requires explicit device and host trust" without a
// signer, host key or user; PolicyDenied for a port not allowed or an alternate address on
// another port, before anything is dialled; the dial's errors ("draxo2: SSH endpoint
// unavailable" when both addresses failed without one); the SSH client's errors (joined with
// the deadline when the setup ran out of time); ErrUnsupported when the node refused the
// exec request.
asio::awaitable<runtime::Result<std::shared_ptr<SSHCarrier>>> DialSSH(runtime::Runtime& rt, runtime::CancelToken ctx,
                                                                      draxo::SSHConfig cfg);

}  // namespace korvel::core::draxo2
