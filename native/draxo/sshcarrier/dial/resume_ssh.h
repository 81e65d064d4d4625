#pragma once

#include <asio/awaitable.hpp>
#include <memory>
#include <mutex>

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/chan.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/core/session/session.h"
#include "native/draxo/sshcarrier/conn/ssh_shared_client.h"
#include "native/draxo/sshcarrier/settings/ssh_config.h"
#include "native/draxo/core/wire/negotiation.h"

namespace korvel::core::draxo {

// The resume dials of the sessions on one node's SSH connection. One dial runs at a time,
// so that sessions resuming together share one new SSH connection: a new channel on the
// shared connection while it lives, else a new connection to the node.
class resumeSSHGroup {
 public:
  resumeSSHGroup(runtime::Runtime& rt, SSHConfig cfg, std::shared_ptr<sharedClient> shared)
      : rt(rt), cfg(std::move(cfg)), shared(std::move(shared)) {}

  // A new carrier that has resumed the session `selection` names, within 20 s: a
  // "korvel-draxo" channel and the resume exchange on it. Errors: the dial's and the SSH
  // client's, the deadline, the node's refusal as its code, ErrProtocol for an unexpected
  // answer or another session id, and the checks of the node's selection.
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dial(runtime::CancelToken token,
                                                                        Limits selection);

  // The shared connection now (none before the first new connection is made, or closed).
  std::shared_ptr<sharedClient> current() const;

 private:
  asio::awaitable<runtime::Result<std::shared_ptr<sharedClient>>> connect(runtime::CancelToken token);

  runtime::Runtime& rt;
  const SSHConfig cfg;
  // Held by one dial at a time, for the whole dial.
  runtime::Chan<char> gate{1};
  mutable std::mutex mu;
  std::shared_ptr<sharedClient> shared;
};

// The session option's resume dial that goes through `group`.
ResumeDial resumeDialOf(std::shared_ptr<resumeSSHGroup> group);

}  // namespace korvel::core::draxo
