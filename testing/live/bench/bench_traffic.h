#pragma once

// The client's end of the benchmark: what each leg is asked to carry, with the clock
// started once its connections are open and its payload made. A leg is only the way it
// opens a connection to one of the destination's services (BenchServers); everything here
// runs on the calling thread and threads it starts, so a caller inside a network namespace
// (NetworkNamespace::runInside) opens its sockets there.

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "lib/runtime/result.h"
#include "testing/live/bench/bench_servers.h"

namespace korvel::testing::live {

// A connected TCP socket to the service, or why not; the caller closes it.
using BenchOpener = std::function<runtime::Result<int>(BenchService)>;

// Seconds to fetch `bytes` from a source over one open connection.
runtime::Result<double> timeDownload(const BenchOpener& open, std::uint64_t bytes);
// Seconds to send `payload` to a sink over one open connection, until the sink has
// counted all of it.
runtime::Result<double> timeUpload(const BenchOpener& open, const std::vector<char>& payload);
// Seconds for `streams` connections, all open before the clock starts, to fetch
// `bytesEach` each. `whileRunning`, when given, is called every 20 ms until all have ended.
runtime::Result<double> timeParallelDownloads(const BenchOpener& open, int streams, std::uint64_t bytesEach,
                                              const std::function<void()>& whileRunning = {});
// Microseconds of each of `count` one-byte requests answered by the echo over one open
// connection (after a few unmeasured ones).
runtime::Result<std::vector<double>> timeRoundTrips(const BenchOpener& open, int count);
// What timeRoundTripsBesideDownload measured: the round trips in microseconds and the MB/s
// of the download beside them while they ran.
struct RoundTripsBesideBulk {
  std::vector<double> micros;
  double bulkRate = 0;
};
// `count` one-byte requests to the echo over one open connection, as timeRoundTrips, while
// a second connection of the same opener downloads from a source without pause: the
// download runs at full pace (its first `warmBytes` received) before the first request and
// ends after the last.
runtime::Result<RoundTripsBesideBulk> timeRoundTripsBesideDownload(const BenchOpener& open, int count,
                                                                   std::uint64_t warmBytes = 8 << 20);
// Milliseconds of each of `count` connections opened one after another: from the socket's
// creation to the answer of the first byte sent (the hello service).
runtime::Result<std::vector<double>> timeOpens(const BenchOpener& open, int count);
// Connections per second opened and answered once, `workers` at a time, `count` in all.
runtime::Result<double> openRate(const BenchOpener& open, int count, int workers);

}  // namespace korvel::testing::live
