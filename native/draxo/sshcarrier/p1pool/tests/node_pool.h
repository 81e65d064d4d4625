#pragma once

// Protocol-1 pools over the test node: every slot dials one SSH connection with one
// "korvel-draxo" channel to the test sshd on loopback.

#include "lib/runtime/runtime.h"
#include "native/draxo/sshcarrier/settings/ssh_config.h"
#include "native/draxo/sshcarrier/ssh_sessions.h"
#include "native/draxo/sshcarrier/p1pool/p1_pool.h"
#include "testing/draxo_node/draxo_node_peer.h"

#include <memory>
#include <string>

namespace korvel::core::pools::testing {

inline runtime::Result<SlotDialFunc> nodeSlotDial(runtime::Runtime& rt, korvel::testing::draxo_node::DraxoNodePeer& peer) {
  auto& sshd = peer.sshd();
  auto cfg = draxo::endpointSSHConfig("127.0.0.1", "", sshd.port(), sshd.user(), sshd.hostKey("ssh-ed25519"),
                                      sshd.clientSigner());
  if (!cfg) return cfg.error();
  runtime::Runtime* runtime = &rt;
  return SlotDialFunc([runtime, cfg = *cfg](runtime::CancelToken ctx, int) {
    return draxo::DialSSHChannels(*runtime, std::move(ctx), cfg, draxo::Options{}, 1);
  });
}

}  // namespace korvel::core::pools::testing
