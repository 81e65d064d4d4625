#pragma once

// Loss on the carriers' path of the benchmark's world: nftables in the client namespace
// dropping a share of the TCP packets to and from the node's address, both ways (table
// "korvel_bench_loss"). The tunnel's carriers and the OpenSSH anchor go there and nothing
// else does, so both meet the same loss.

#include <string>

#include "lib/runtime/error.h"
#include "testing/netns/network_namespace.h"

namespace korvel::testing::live {

// Drops `permille` of those packets from now on; 0 removes the table.
runtime::Error setCarrierLoss(const netns::NetworkNamespace& client, const std::string& nodeAddress, int permille);

}  // namespace korvel::testing::live
