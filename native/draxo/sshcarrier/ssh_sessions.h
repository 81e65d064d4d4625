#pragma once

// Protocol 1 sessions over SSH: each "korvel-draxo" channel a dial opens becomes the
// carrier of one session (the limits exchange runs on it before the dial hands it out).
//
//   auto sessions = co_await DialSSHChannels(rt, lifetime, cfg, Options{}, 3);
//   if (!sessions) return sessions.error();
//   auto flow = co_await sessions->front()->DialEndpoint(token, "tcp", endpoint);
//
// The caller owns the sessions and ends them (Close, failWithClose); each session owns
// its carrier, and the SSH connection under them ends with the last one.
//
// The SSH carrier, all of it below this folder, each part using only the parts above it
// (and core/, pools/ and lib/):
//   settings/     a node's SSH settings (from the profile: ssh_profile_config), the
//                 port-fallback seam of its dialler and the ports a carrier may dial
//   conn/         the carrier conn itself: one "korvel-draxo" channel of a shared SSH
//                 connection, its close and abort, opening one session on it, the dial and
//                 handshake budgets and the carrier's failure texts
//   dial/         dial and handshake: the TCP dialler, the primary/alternate address race,
//                 the SSH handshake with the carrier's offer, pipelined authentication,
//                 silence detection, and the resume dials of a node's sessions
//   ./            this entry: sessions over SSH channels
//   socket/       carrier sockets: TCP tuning and binding, the kernel's TCP samples
//   ports/        port lists and per-host port memory, the staggered port race, the
//                 endpoint race, the route fallback, port checks, carrier error texts
//   p1pool/       the protocol-1 pool: slots and their supervision, health-ordered carrier
//                 choice, re-homing datagram flows, parking and dormancy
//   carriers/     what a tunnel start builds: the plan's port check, the pool of its kind
// What a session asks of any carrier is core/carrier; the health pass, the carrier plan and
// the address-family health shared with protocol 2 are in pools/. Protocol 2's carrier
// (core/draxo2/carrier) dials with settings/ and dial/ too.

#include <functional>
#include <memory>
#include <vector>

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/core/session/session.h"
#include "native/draxo/sshcarrier/conn/ssh_carrier.h"
#include "native/draxo/sshcarrier/conn/ssh_session_maker.h"
#include "native/draxo/sshcarrier/settings/ssh_config.h"

#include <asio/awaitable.hpp>

namespace korvel::core::draxo {

using SessionPtr = std::shared_ptr<Session>;

// A client session over one SSH carrier: newSession with the lifetime `ctx` and the options.
asio::awaitable<runtime::Result<SessionPtr>> NewClient(runtime::Runtime& rt, runtime::CancelToken ctx,
                                                       std::shared_ptr<sshCarrier> carrier, Options o);

// What a dial makes of each carrier: NewClient with these options; a session the dial
// cannot hand over is closed.
SessionMaker<SessionPtr> clientSessionMaker(runtime::Runtime& rt, Options o);

// `channels` sessions on one SSH connection to the node (below 1 counts as 1); channels
// after the first that fail to open are left out. Errors: those of the dial, the
// handshake and the first session.
asio::awaitable<runtime::Result<std::vector<SessionPtr>>> DialSSHChannels(runtime::Runtime& rt,
                                                                          runtime::CancelToken ctx, SSHConfig cfg,
                                                                          Options o, int channels);

// Answers as soon as the first session is ready; `more` receives each further one as it
// opens, from a task of its own.
asio::awaitable<runtime::Result<std::vector<SessionPtr>>> DialSSHChannelsEarly(
    runtime::Runtime& rt, runtime::CancelToken ctx, SSHConfig cfg, Options o, int channels,
    std::function<void(SessionPtr)> more);

}  // namespace korvel::core::draxo
