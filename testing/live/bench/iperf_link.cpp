/*
 * Starts an iperf3 server in the provider namespace and measures by running a client against it,
 * taking the rate from the client's JSON report. Starting the link already uses the measuring
 * method as its readiness probe, so a link handed to the caller has completed one run. The world
 * is held by pointer and must outlive the link.
 */
#include "testing/live/bench/iperf_link.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "lib/json/members.h"
#include "lib/json/reader.h"
#include "testing/live/live_support.h"
#include "testing/netns/command.h"

namespace korvel::testing::live {

using runtime::Error;
using runtime::ErrorKind;

namespace {

constexpr const char* kIperf = "/usr/bin/iperf3";
constexpr const char* kPort = "5201";
// iperf3's report of a run of seconds is a few kilobytes per stream.
constexpr std::size_t kMaxReport = 1 << 20;

Error failure(const std::string& text) { return Error::make(ErrorKind::other, text); }

}  // namespace

std::string IperfLink::unavailable() {
  return ::access(kIperf, X_OK) == 0 ? std::string() : "iperf3 is not installed (Debian package iperf3)";
}

runtime::Result<std::unique_ptr<IperfLink>> IperfLink::start(const world::World& world) {
  std::unique_ptr<IperfLink> link(new IperfLink());
  link->_world = &world;
  const world::WorldSettings& s = world.settings();
  link->_server = std::make_unique<SpawnedProgram>(
      std::vector<std::string>{ipTool(), "netns", "exec", world.network().provider().name(), kIperf, "--server",
                               "--bind", s.gatewayAddress, "--port", kPort},
      std::vector<std::string>{"PATH=/usr/bin:/bin"});
  if (!link->_server->started()) return failure("iperf3 cannot start");
  // The server listens once it printed its banner; a first short run proves it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    // A probe is a one-second download over one connection. It fails while nothing listens yet and
    // is repeated after 100 ms; the deadline is looked at only after a failure, so the last probe
    // may end past the 10 seconds.
    auto probe = link->rate(true, 1, 1);
    if (probe) break;
    if (std::chrono::steady_clock::now() > end) return probe.error();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return link;
}

runtime::Result<double> IperfLink::rate(bool download, int streams, int seconds) const {
  std::vector<std::string> argv{kIperf,       "--client",  _world->settings().gatewayAddress,
                                "--port",     kPort,       "--time",
                                std::to_string(seconds), "--parallel", std::to_string(streams),
                                "--json"};
  // By default iperf3's client sends; reversed, the server in the provider does.
  if (download) argv.push_back("--reverse");
  const netns::CommandResult run =
      _world->network().client().exec(argv, std::chrono::seconds(seconds + 20));
  if (!run.ok()) return failure(netns::describe(argv, run));
  if (run.output.size() > kMaxReport) return failure("iperf3's report is too long");
  auto report = json::parse(run.output);
  if (!report) return failure("iperf3's report is not JSON");
  const json::Json* end = json::presentMember(*report, "end");
  // sum_received adds up the streams as the receiving side counted them, so bytes sent but not
  // delivered do not raise the rate.
  const json::Json* received = end != nullptr ? json::presentMember(*end, "sum_received") : nullptr;
  if (received == nullptr || !received->is_object()) return failure("iperf3's report has no sum_received");
  const json::Json* bytes = json::presentMember(*received, "bytes");
  const json::Json* taken = json::presentMember(*received, "seconds");
  // Zero seconds is refused here because the time is the divisor below.
  if (bytes == nullptr || taken == nullptr || !bytes->is_number() || !taken->is_number() ||
      taken->get<double>() <= 0) {
    return failure("iperf3's report has no bytes and seconds");
  }
  // 375000000 bytes in 3 seconds give 125 MB/s.
  return bytes->get<double>() / taken->get<double>() / 1e6;
}

}  // namespace korvel::testing::live
