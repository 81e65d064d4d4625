#pragma once

// The tunnel's three carrier pools side by side in one world, with OpenSSH as the anchor
// (korvel_live_bench --pools). The world grants the test account's Draxo service "v2" and
// "d2_hybrid"; each pool leg connects korvel_vpn in the start mode that selects its pool
// and disconnects after its turn:
//   protocol 1  "draxo_mode" d1: the protocol 1 pool alone;
//   protocol 2  "draxo_mode" d2: the race, which protocol 2 wins against the world's node;
//   hybrid      "draxo_mode" auto: the hybrid pool with both engines;
//   ssh -W      `ssh -W` channels of one OpenSSH connection kept up for the whole run
//               (sshStdioOpener; logged in before any clock starts).
// Each leg runs once on a clean path and once with nftables dropping a share of the packets
// between the client and the node (setCarrierLoss), the legs taking turns to go first in each
// round; the table gives medians over the rounds:
//   MB/s of one download (its payload asked of the source; the upload-free figure the pools
//   differ in most), client CPU seconds per GB (korvel_vpn, or the ssh master) and the far
//   end's (every process of the provider namespace);
//   1-byte request/responses over an open connection while a download runs beside them on
//   the same leg: p50 and p99, and the download's MB/s meanwhile.
// With `load`, that many busy threads of the bench's own run beside every leg's turns.
// Each pool leg also reports the protocol the tunnel said it runs ("carrier ready, protocol
// ..." of the tunnel's log), so a leg that did not get its pool shows it.

#include <cstdint>
#include <string>

#include "testing/live/bench/bench_servers.h"
#include "testing/live/live_client.h"
#include "testing/world/world.h"

namespace korvel::testing::live {

struct PoolsBenchOptions {
  std::uint64_t mib = 256;
  int rounds = 3;
  int roundTrips = 2000;
  int lossPermille = 20;
  std::string ssh = "/usr/bin/ssh";
  std::string cipher;
  int load = 0;  // busy threads beside the measures (busy_load.h)
};

// Runs the benchmark and prints its lines and table; the exit code (0: every leg ran).
// `client` has started (signed in) and is not connected.
int runPoolsBench(world::World& world, LiveClient& client, const BenchServers& services, const PoolsBenchOptions& o);

}  // namespace korvel::testing::live
