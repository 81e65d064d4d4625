#pragma once

// The two flow dialers the benchmark's tunnel runs with: protocol 1 carriers to the test
// node, or the TUN ceiling's plain socket dialer; both take kRemoteHost to loopback.

#include "native/draxo/bench/p1_carriers.h"
#include "native/draxo/bench/tun_rig.h"

#include <memory>

namespace korvel::core::bench {

// Starts a rig whose flows go through protocol 1 carriers to `node` (nullptr: the
// ceiling's socket dialer, the flows answered from this machine's loopback directly).
runtime::Result<std::unique_ptr<TunRig>> startRig(const RigOptions& options, const NodeAccess* node);

// Starts a rig whose flows go through a protocol 1 pool of the given size to `node`.
runtime::Result<std::unique_ptr<TunRig>> startPoolRig(const RigOptions& options, const NodeAccess& node, PoolSize size);

}  // namespace korvel::core::bench
