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

#include <functional>
#include <memory>
#include <vector>

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/core/session/session.h"
#include "native/draxo/core/ssh/carrier/ssh_carrier.h"
#include "native/draxo/core/ssh/carrier/ssh_session_maker.h"
#include "native/draxo/core/ssh/ssh_config.h"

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
