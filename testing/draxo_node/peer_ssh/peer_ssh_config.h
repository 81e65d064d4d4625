#pragma once

// The carrier settings the product derives from a signed profile, pointed at the test
// peer's sshd: a profile signed by the test trust root naming the peer's port, its host key
// pinned and sshd's client key as the device credential, verified, then SSHConfigOf of it.
// Node hosts are public addresses, so the profile keeps its documentation address and the
// settings' dial (as the product's host supplies one) takes every carrier to the loopback
// sshd; the user is the account the tests run under.

#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/time/clock.h"
#include "native/draxo/core/profile/profile.h"
#include "native/draxo/sshcarrier/settings/ssh_config.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/draxo_signing/test_trust_root.h"

#include <memory>

namespace korvel::testing::draxo_node {

// The verified profile; the verification's error when it does not verify.
runtime::Result<std::shared_ptr<const core::draxo::Profile>> signedPeerProfile(DraxoNodePeer& peer,
                                                                              const draxo_signing::TestTrustRoot& root,
                                                                              time::WallTime now);

// The settings of a carrier to the peer, made from signedPeerProfile.
runtime::Result<core::draxo::SSHConfig> peerSSHConfig(runtime::Runtime& rt, DraxoNodePeer& peer,
                                                      const draxo_signing::TestTrustRoot& root, time::WallTime now);

}  // namespace korvel::testing::draxo_node
