#pragma once

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/sshcarrier/settings/ssh_config.h"
#include "native/draxo/sshcarrier/conn/ssh_open_session.h"
#include "native/draxo/sshcarrier/conn/ssh_session_maker.h"

#include <asio/awaitable.hpp>

#include <any>
#include <functional>
#include <utility>
#include <vector>

namespace korvel::core::draxo {

// The dialler used when the settings name none: TCP with a 10 s connect time-out and
// keep-alive every 30 s.
SSHDialFunc defaultSSHDial(runtime::Runtime& rt);

// The dialler of a node's SSH connections: the settings' own (else defaultSSHDial), with
// Nagle's algorithm turned off on every TCP connection it makes, whoever made the socket.
// The connection carries the flows' requests and answers: a small SSH packet written while
// the one before is still unacknowledged would otherwise wait for the node's delayed ACK,
// tens of milliseconds for every exchange of a flow.
SSHDialFunc sshCarrierDial(runtime::Runtime& rt, const SSHConfig& cfg);

// Reaches a node and opens its sessions, all within 20 s: the address race, the handshake
// (8 s when a second address is left to try, else 20 s; with port fallback a node silent
// for 4 s is given up), then the second address, or with port fallback the same address
// once more. `ctx` is the lifetime of the sessions. Answers at least one session.
// Errors: "SSH requires explicit device and host trust" for settings without a signer,
// host key or user; the dial's and the handshake's errors otherwise.
asio::awaitable<runtime::Result<std::vector<std::any>>> dialSSHChannels(runtime::Runtime& rt,
                                                                        runtime::CancelToken ctx, SSHConfig cfg,
                                                                        AnySessionMaker maker, int channels,
                                                                        SSHMoreFunc more);

namespace detail {

template <class S>
asio::awaitable<runtime::Result<std::vector<S>>> dialSSHChannelsAs(runtime::Runtime& rt, runtime::CancelToken ctx,
                                                                   SSHConfig cfg, SessionMaker<S> maker,
                                                                   int channels, std::function<void(S)> more) {
  SSHMoreFunc anyMore;
  if (more) anyMore = [more](std::any session) { more(std::any_cast<S>(std::move(session))); };
  auto dialing = dialSSHChannels(rt, std::move(ctx), std::move(cfg), eraseSessionMaker(std::move(maker)), channels,
                                 std::move(anyMore));
  runtime::Result<std::vector<std::any>> got = co_await std::move(dialing);
  if (!got) co_return got.error();
  std::vector<S> sessions;
  for (auto& session : *got) sessions.push_back(std::any_cast<S>(std::move(session)));
  co_return sessions;
}

}  // namespace detail

// `channels` sessions on one SSH connection (below 1 counts as 1); channels after the
// first that fail to open are left out.
template <class S>
asio::awaitable<runtime::Result<std::vector<S>>> DialSSHChannels(runtime::Runtime& rt, runtime::CancelToken ctx,
                                                                 SSHConfig cfg, SessionMaker<S> maker,
                                                                 int channels) {
  std::function<void(S)> none;
  return detail::dialSSHChannelsAs<S>(rt, std::move(ctx), std::move(cfg), std::move(maker), channels,
                                      std::move(none));
}

// Answers as soon as the first session is ready; `more` receives each further one as it
// opens, from a task of its own.
template <class S>
asio::awaitable<runtime::Result<std::vector<S>>> DialSSHChannelsEarly(runtime::Runtime& rt, runtime::CancelToken ctx,
                                                                      SSHConfig cfg, SessionMaker<S> maker,
                                                                      int channels, std::function<void(S)> more) {
  return detail::dialSSHChannelsAs<S>(rt, std::move(ctx), std::move(cfg), std::move(maker), channels,
                                      std::move(more));
}

}  // namespace korvel::core::draxo
