#pragma once

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/time/clock.h"
#include "native/draxo/sshcarrier/settings/ssh_config.h"
#include "native/draxo/sshcarrier/conn/ssh_open_session.h"
#include "native/draxo/sshcarrier/conn/ssh_session_maker.h"

#include <asio/awaitable.hpp>

#include <any>
#include <memory>
#include <vector>

namespace korvel::core::draxo {

// The budgets of one handshake attempt: the whole of it (from the setup's time), and the
// silence budget (zero for none) after which a node that sent nothing at all is given up.
struct SSHHandshakeBudgets {
  time::Duration budget{};
  time::Duration silent{};
};

// Runs the SSH client handshake over `raw` (device key, pinned host key, the carrier's
// offer, pipelined authentication unless refused earlier in the process) and opens the
// sessions: `channels` of them, or one when `more` is given, which then gets the others
// from a task of its own. The first session must open; later ones that fail are left out.
// Every failure closes `raw`, and, unless the lifetime `ctx` has ended, marks its port
// stalled (except when the node merely refused the device key). A maker that asks for
// resume gets one resume group for the connection, through which its sessions re-dial.
asio::awaitable<runtime::Result<std::vector<std::any>>> sshHandshake(runtime::Runtime& rt, runtime::CancelToken ctx,
                                                                     runtime::CancelToken setup,
                                                                     std::shared_ptr<runtime::Conn> raw,
                                                                     SSHConfig cfg, AnySessionMaker maker,
                                                                     int channels, SSHHandshakeBudgets budgets,
                                                                     SSHMoreFunc more);

// True when the settings' fallback, or else the connection itself, has another port.
bool connHasFallbackPorts(runtime::Conn& raw, const SSHConfig& cfg);

}  // namespace korvel::core::draxo
