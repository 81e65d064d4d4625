#pragma once

// Protocol 1 carriers for the benchmark, made the way a tunnel start makes them: a profile
// signed by a test trust root naming the test sshd, verified, its SSH settings with the
// device key as the tunnel signer, the port-fallback carrier dial, and buildCarriers of
// kind protocol 1. The profile's node host is a documentation address that the network
// under the carrier dial takes to the sshd on loopback.

#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "native/draxo/pools/carrier_pool.h"
#include "native/draxo/pools/tunnel_signer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korvel::core::bench {

struct NodeAccess {
  std::uint16_t port = 0;     // the test sshd on 127.0.0.1
  std::string user;
  std::string seedFile;       // the device key's seed (hex), whose public key sshd authorises
  std::string hostKeyFile;    // sshd's ed25519 host key, public, in authorized-key form
};

// The carriers with what their life hangs on: the tunnel context they were made under and
// the signer holding the device key.
struct P1Carriers {
  std::shared_ptr<pools::CarrierPool> carriers;
  runtime::WithCancel tunnelCtx;
  std::shared_ptr<pools::tunnelSigner> signer;
  // Ends the carriers and the tunnel context and wipes the key (the tunnel's closer).
  void close();
};

// Blocks until the carriers are up (call off the runtime's threads).
runtime::Result<std::shared_ptr<P1Carriers>> buildP1Carriers(runtime::Runtime& rt, const NodeAccess& node);

// The protocol 1 pool itself, sized by the caller instead of by the profile: `slots`
// supervised slots, each one SSH connection to the node opening `channels` carrier
// sessions. Blocks until every slot has its carriers up, so that a measurement starts on
// a whole pool (call off the runtime's threads).
struct PoolSize {
  int slots = 1;
  int channels = 1;
};
runtime::Result<std::shared_ptr<P1Carriers>> buildSizedP1Pool(runtime::Runtime& rt, const NodeAccess& node,
                                                              PoolSize size);

}  // namespace korvel::core::bench
