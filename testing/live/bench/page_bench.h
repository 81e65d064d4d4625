#pragma once

// Page loads through the tunnel's three start modes beside OpenSSH's SOCKS proxy, in one
// world (korvel_live_bench --pages). The world grants the test account's Draxo service "v2"
// and "d2_hybrid"; each tunnel leg connects korvel_vpn in its start mode and disconnects
// after its turn:
//   d1     "draxo_mode" d1: protocol 1 alone;
//   d2     "draxo_mode" d2: protocol 2 (the race, which protocol 2 wins against the node);
//   auto   "draxo_mode" auto: the hybrid pool with both engines;
//   ssh -D the SOCKS proxy of one OpenSSH connection to the node, logged in before any
//          clock starts and kept up for the whole run.
// A page is --page-resources resources of the destination's web servers (/bytes/<n>, sizes
// cycling through kPageResourceSizes) fetched cold by one curl, HTTP/1.1 with at most six
// connections at a time (as a browser does), over plain HTTP and over HTTPS; and the same
// page (/page/<n>) loaded by headless Chromium, fresh for each load, timed by the browser
// from the navigation's start to the load event (browser_page_load.h; skipped, with the
// reason, when Chromium is not installed). Beside it, six
// 25 KB fetches at once on fresh connections, six 1-byte ones (what opening costs) and one
// 50 MiB download on one connection (MB/s: one stream's pace once its window opened). The
// legs take turns to go first in each round; the table gives medians of the rounds (each
// round's figure is the median of --page-loads loads) and each leg's ratio to ssh -D. The
// time is the curl's whole run as seen from outside it, so every leg's figure includes the
// same few milliseconds of process start. With `load`, that many busy threads of the bench's
// own run beside every leg's turns.

#include <cstdint>
#include <string>

#include "testing/live/live_client.h"
#include "testing/world/world.h"

namespace korvel::testing::live {

struct PageBenchOptions {
  int rounds = 3;
  int loads = 5;       // page loads a round and leg; the round's figure is their median
  int resources = 100;  // resources of one page
  std::string ssh = "/usr/bin/ssh";
  std::string cipher;
  int load = 0;  // busy threads beside the measures (busy_load.h)
  std::string chromium = "/usr/bin/chromium";
};

// Runs the benchmark and prints its lines and table; the exit code (0: every measure ran).
// `client` has started (signed in) and is not connected.
int runPageBench(world::World& world, LiveClient& client, const PageBenchOptions& o);

}  // namespace korvel::testing::live
