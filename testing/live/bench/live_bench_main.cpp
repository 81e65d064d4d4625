// The whole client beside OpenSSH's forwarding, a user-space WireGuard and the bare link,
// side by side in one world, to plain TCP services of the benchmark's own in the
// destination namespace (BenchServers: a source, a sink, an echo and a one-byte answer,
// none of them the limit). The legs:
//   link          iperf3 from the client namespace to the provider over the client's veth:
//                 the kernel's TCP alone, the ceiling of every leg that crosses that link;
//   direct        from the provider straight to the destination (the link every leg
//                 crosses last; the client's own link has no route there);
//   wireguard-go  Debian's wireguard-go between the client namespace and the provider,
//                 which forwards to the destination (skipped, with the reason, when absent);
//   tunnel        from the client namespace through korvel_vpn, connected over its
//                 control socket;
//   ssh -L        through one OpenSSH connection to the node's sshd that stays up for the
//                 whole run (logged in before any clock starts), a local forward per service;
//   ssh -D        the same connection's SOCKS proxy (connection opening only).
// Measured, the legs taking turns to go first in each round, medians over the rounds:
//   MB/s of one download, one upload and 8 downloads at once (payloads made before any clock
//   starts), with CPU seconds per GB on the client side (korvel_vpn, ssh, the client's
//   wireguard-go) and at the far end (every process in the provider namespace: sshd and the
//   node's program, sshd, the server's wireguard-go), all read from /proc/<pid>/stat;
//   1-byte request/responses over an open connection: p50, p99 and how many took over 30 ms;
//   opening a connection until the answer to its first byte: p50 and p90 one at a time,
//   and connections a second 8 at a time;
//   resident memory of the client process connected and idle, at its peak under 100
//   downloads at once, and a while after them (--after-seconds).
// The figures go out as a markdown table with the ratio of the tunnel to ssh -L.
//
//   korvel_live_bench [--mib=256] [--rounds=3] [--round-trips=2000] [--opens=300]
//                     [--rate-connections=1000] [--memory-streams=100] [--memory-mib=4]
//                     [--after-seconds=120] [--link-seconds=3] [--ssh=/usr/bin/ssh] [--load=0]
//
// --load=N runs N busy threads of the bench's own beside the measures, pinned nowhere, from
// before the first leg's turn to after the last one's (busy_load.h), so that the ratios can be
// read on a loaded machine too; the table says the load, and the run prints the machine's load
// averages as they were before and after the measures. It holds for --pools and --pages too.
//
// With --pools it measures instead the tunnel's three carrier pools (protocol 1, protocol 2
// won in the race, the hybrid pool) beside `ssh -W`, on a clean path and with
// --loss-permille of the packets to and from the node dropped (pools_bench.h):
//
//   korvel_live_bench --pools [--mib=256] [--rounds=3] [--round-trips=2000]
//                     [--loss-permille=20] [--ssh=/usr/bin/ssh] [--load=0]
//
// With --pages it loads pages instead, through the tunnel's start modes d1, d2 and auto
// beside `ssh -D` (page_bench.h): --page-resources resources a page over HTTP/1.1 with six
// connections at a time, plain and HTTPS, by curl and by headless Chromium, and six 25 KB
// and six 1-byte fetches at once:
//
//   korvel_live_bench --pages [--rounds=3] [--page-loads=5] [--page-resources=100]
//                     [--chromium=/usr/bin/chromium] [--ssh=/usr/bin/ssh] [--load=0]
//
// Needs root and /dev/net/tun; the world's names are the environment's (KORVEL_WORLD_*)
// with the prefix "kvbench" ("kvpools" with --pools, "kvpages" with --pages). A Release
// build gives the figures that matter.

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/live/bench/bench_openers.h"
#include "testing/live/bench/bench_servers.h"
#include "testing/live/bench/bench_table.h"
#include "testing/live/bench/bench_traffic.h"
#include "testing/live/bench/busy_load.h"
#include "testing/live/bench/iperf_link.h"
#include "testing/live/bench/page_bench.h"
#include "testing/live/bench/persistent_ssh.h"
#include "testing/live/bench/pools_bench.h"
#include "testing/live/bench/process_cpu.h"
#include "testing/live/bench/process_memory.h"
#include "testing/live/bench/wireguard_anchor.h"
#include "testing/live/live_client.h"
#include "testing/support/bench_stats.h"
#include "testing/world/world.h"
#include "testing/world/world_network.h"
#include "testing/world/world_stop_signal.h"

namespace live = korvel::testing::live;
namespace world = korvel::testing::world;
namespace netns = korvel::testing::netns;
using korvel::testing::median;
using korvel::testing::percentile;
using live::BenchService;
using namespace std::chrono_literals;

namespace {

// The cipher the tunnel's carriers offer first, so both SSH legs encrypt alike.
constexpr const char* kCipher = "aes128-gcm@openssh.com";
// The benchmark's services in the destination, and ssh's forwards and proxy in the client
// namespace: ports of the world's own namespaces.
constexpr std::uint16_t kServicePortBase = 9100;
constexpr std::uint16_t kForwardPortBase = 9200;
constexpr std::uint16_t kSocksPort = 9300;
constexpr double kStallMicros = 30000;
constexpr int kParallelStreams = 8;
constexpr int kRateWorkers = 8;
// Busy threads of --load at most: a few times any machine's cores this runs on.
constexpr int kMostLoad = 1024;

struct Options {
  std::uint64_t mib = 256;
  int rounds = 3;
  int roundTrips = 2000;
  int opens = 300;
  int rateConnections = 1000;
  int memoryStreams = 100;
  std::uint64_t memoryMib = 4;
  int afterSeconds = 120;
  int linkSeconds = 3;
  std::string ssh = "/usr/bin/ssh";
  bool pools = false;
  int lossPermille = 20;
  bool pages = false;
  int pageLoads = 5;
  int pageResources = 100;
  std::string chromium = "/usr/bin/chromium";
  int load = 0;
};

const char* kUsage =
    "korvel_live_bench [--mib=256] [--rounds=3] [--round-trips=2000] [--opens=300]\n"
    "                  [--rate-connections=1000] [--memory-streams=100] [--memory-mib=4]\n"
    "                  [--after-seconds=120] [--link-seconds=3] [--ssh=/usr/bin/ssh] [--load=0]\n"
    "korvel_live_bench --pools [--mib=256] [--rounds=3] [--round-trips=2000]\n"
    "                  [--loss-permille=20] [--ssh=/usr/bin/ssh] [--load=0]\n"
    "korvel_live_bench --pages [--rounds=3] [--page-loads=5] [--page-resources=100]\n"
    "                  [--chromium=/usr/bin/chromium] [--ssh=/usr/bin/ssh] [--load=0]\n";

// "--name=value" or "--name value"; false with a message for anything else.
bool parseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (word == "--pools") {
      o.pools = true;
      continue;
    }
    if (word == "--pages") {
      o.pages = true;
      continue;
    }
    std::string value;
    const std::size_t equals = word.find('=');
    if (equals != std::string::npos) {
      value = word.substr(equals + 1);
      word = word.substr(0, equals);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      std::fprintf(stderr, "%s needs a value\n%s", word.c_str(), kUsage);
      return false;
    }
    auto number = [&](auto& into, long long least) {
      char* end = nullptr;
      const long long n = std::strtoll(value.c_str(), &end, 10);
      if (end == value.c_str() || *end != '\0' || n < least) {
        std::fprintf(stderr, "%s wants a whole number of at least %lld\n", word.c_str(), least);
        return false;
      }
      into = static_cast<std::remove_reference_t<decltype(into)>>(n);
      return true;
    };
    bool ok = true;
    if (word == "--mib") ok = number(o.mib, 1);
    else if (word == "--rounds") ok = number(o.rounds, 1);
    else if (word == "--round-trips") ok = number(o.roundTrips, 1);
    else if (word == "--opens") ok = number(o.opens, 1);
    else if (word == "--rate-connections") ok = number(o.rateConnections, 1);
    else if (word == "--memory-streams") ok = number(o.memoryStreams, 1);
    else if (word == "--memory-mib") ok = number(o.memoryMib, 1);
    else if (word == "--after-seconds") ok = number(o.afterSeconds, 0);
    else if (word == "--link-seconds") ok = number(o.linkSeconds, 1);
    else if (word == "--loss-permille") ok = number(o.lossPermille, 0) && o.lossPermille <= 1000;
    else if (word == "--page-loads") ok = number(o.pageLoads, 1);
    else if (word == "--page-resources") ok = number(o.pageResources, 1);
    else if (word == "--load") {
      ok = number(o.load, 0);
      if (ok && o.load > kMostLoad) {
        std::fprintf(stderr, "--load is at most %d\n", kMostLoad);
        ok = false;
      }
    }
    else if (word == "--ssh") o.ssh = value;
    else if (word == "--chromium") o.chromium = value;
    else {
      std::fprintf(stderr, "unknown option %s\n%s", word.c_str(), kUsage);
      return false;
    }
    if (!ok) return false;
  }
  return true;
}

// One bulk measure of a leg: its rates and CPU per GB at both ends, a sample a round.
struct Bulk {
  std::vector<double> rate, clientCpu, farCpu;
};

struct Leg {
  std::string name;
  const netns::NetworkNamespace* ns = nullptr;
  live::BenchOpener open;
  bool iperf = false;        // the link: iperf3's own figures
  pid_t client = -1;         // the process doing the client side's work; -1: the kernel alone
  bool farEnd = false;       // the provider's processes do the far end's work
  bool bulk = true, roundTrips = true, opens = true;
  std::string skipped;       // why the leg does not run, when it does not

  Bulk down, up, parallel;
  std::vector<double> rttP50, rttP99;
  int stalls = 0, rttCount = 0;
  std::vector<double> openP50, openP90, rate;
  std::optional<double> memoryIdle, memoryAfter;
  std::vector<double> memoryPeak;
  bool failed = false;

  bool runs() const { return skipped.empty(); }
};

class Bench {
 public:
  Bench(const world::World& w, const Options& o, std::vector<Leg>& legs, const live::IperfLink* link)
      : _w(w), _o(o), _legs(legs), _link(link) {
    // The upload's bytes, made before any clock starts.
    _payload.resize(static_cast<std::size_t>(o.mib << 20));
    std::uint32_t state = 12345;
    for (char& c : _payload) {
      state = state * 1103515245u + 12345u;
      c = static_cast<char>(state >> 16);
    }
  }

  void round(int number) {
    _round = number;
    auto each = [&](const std::function<bool(const Leg&)>& wanted, const std::function<void(Leg&)>& run) {
      const std::size_t n = _legs.size();
      for (std::size_t i = 0; i < n; ++i) {
        Leg& leg = _legs[(i + static_cast<std::size_t>(number)) % n];
        if (leg.runs() && wanted(leg)) run(leg);
      }
    };
    const double bytes = static_cast<double>(_o.mib << 20);
    each([](const Leg& l) { return l.bulk; }, [&](Leg& l) {
      bulk(l, "download", l.down, bytes, [&] { return live::timeDownload(l.open, _o.mib << 20); }, true, 1);
    });
    each([](const Leg& l) { return l.bulk; }, [&](Leg& l) {
      bulk(l, "upload", l.up, bytes, [&] { return live::timeUpload(l.open, _payload); }, false, 1);
    });
    each([](const Leg& l) { return l.bulk; }, [&](Leg& l) {
      const std::uint64_t perStream = (_o.mib << 20) / kParallelStreams;
      bulk(l, "8 downloads", l.parallel, static_cast<double>(perStream * kParallelStreams),
           [&] { return live::timeParallelDownloads(l.open, kParallelStreams, perStream); }, true, kParallelStreams);
    });
    each([](const Leg& l) { return l.roundTrips; }, [&](Leg& l) { roundTrips(l); });
    each([](const Leg& l) { return l.opens; }, [&](Leg& l) { opens(l); });
    each([](const Leg& l) { return l.client > 0; }, [&](Leg& l) { memoryUnderLoad(l); });
  }

 private:
  template <class T>
  korvel::runtime::Result<T> inside(const Leg& leg, const std::function<korvel::runtime::Result<T>()>& run) const {
    korvel::runtime::Result<T> result;
    if (korvel::runtime::Error entered = leg.ns->runInside([&] { result = run(); })) return entered;
    return result;
  }

  // CPU seconds of every process in the provider so far, by process.
  std::map<int, double> farEndCpu() const {
    return live::cpuByProcess(world::WorldNetwork::processesIn(_w.settings().providerNamespace()));
  }
  double farEndSince(const std::map<int, double>& before) const { return live::cpuSince(before, farEndCpu()); }

  void fail(Leg& leg, const char* what, const std::string& why) {
    leg.failed = true;
    std::fprintf(stderr, "round %d %s %s failed: %s\n", _round, leg.name.c_str(), what, why.c_str());
  }

  void bulk(Leg& leg, const char* what, Bulk& into, double bytes,
            const std::function<korvel::runtime::Result<double>()>& run, bool download, int streams) {
    if (leg.iperf) {
      auto rate = _link->rate(download, streams, _o.linkSeconds);
      if (!rate) return fail(leg, what, rate.error().message());
      into.rate.push_back(*rate);
      std::printf("round %d  %-13s %-12s %8.1f MB/s\n", _round, leg.name.c_str(), what, *rate);
      std::fflush(stdout);
      return;
    }
    const std::optional<double> clientBefore = leg.client > 0 ? live::processCpuSeconds(leg.client) : std::nullopt;
    const std::map<int, double> farBefore = leg.farEnd ? farEndCpu() : std::map<int, double>();
    auto seconds = inside<double>(leg, run);
    const std::optional<double> clientAfter = leg.client > 0 ? live::processCpuSeconds(leg.client) : std::nullopt;
    const double far = leg.farEnd ? farEndSince(farBefore) : 0;
    if (!seconds) return fail(leg, what, seconds.error().message());
    const double gb = bytes / 1e9;
    into.rate.push_back(bytes / 1e6 / *seconds);
    std::printf("round %d  %-13s %-12s %8.1f MB/s", _round, leg.name.c_str(), what, bytes / 1e6 / *seconds);
    if (clientBefore && clientAfter) {
      into.clientCpu.push_back((*clientAfter - *clientBefore) / gb);
      std::printf("  client %6.2f CPU s/GB", into.clientCpu.back());
    }
    if (leg.farEnd) {
      into.farCpu.push_back(far / gb);
      std::printf("  far end %6.2f CPU s/GB", into.farCpu.back());
    }
    std::printf("\n");
    std::fflush(stdout);
  }

  void roundTrips(Leg& leg) {
    auto micros = inside<std::vector<double>>(leg, [&] { return live::timeRoundTrips(leg.open, _o.roundTrips); });
    if (!micros) return fail(leg, "round trips", micros.error().message());
    const int stalls = static_cast<int>(std::count_if(micros->begin(), micros->end(), [](double us) { return us > kStallMicros; }));
    leg.rttP50.push_back(percentile(*micros, 0.50));
    leg.rttP99.push_back(percentile(*micros, 0.99));
    leg.stalls += stalls;
    leg.rttCount += static_cast<int>(micros->size());
    std::printf("round %d  %-13s 1-byte round trip p50 %7.1f us  p99 %7.1f us  %d of %zu over 30 ms\n", _round,
                leg.name.c_str(), leg.rttP50.back(), leg.rttP99.back(), stalls, micros->size());
    std::fflush(stdout);
  }

  void opens(Leg& leg) {
    auto millis = inside<std::vector<double>>(leg, [&] { return live::timeOpens(leg.open, _o.opens); });
    if (!millis) return fail(leg, "opens", millis.error().message());
    auto rate = inside<double>(leg, [&] { return live::openRate(leg.open, _o.rateConnections, kRateWorkers); });
    if (!rate) return fail(leg, "connection rate", rate.error().message());
    leg.openP50.push_back(percentile(*millis, 0.50));
    leg.openP90.push_back(percentile(*millis, 0.90));
    leg.rate.push_back(*rate);
    std::printf("round %d  %-13s open p50 %6.2f ms  p90 %6.2f ms  %7.0f connections/s\n", _round, leg.name.c_str(),
                leg.openP50.back(), leg.openP90.back(), *rate);
    std::fflush(stdout);
  }

  void memoryUnderLoad(Leg& leg) {
    std::uint64_t peak = live::processResidentBytes(leg.client).value_or(0);
    auto sample = [&] { peak = std::max(peak, live::processResidentBytes(leg.client).value_or(0)); };
    auto seconds = inside<double>(leg, [&] {
      return live::timeParallelDownloads(leg.open, _o.memoryStreams, _o.memoryMib << 20, sample);
    });
    if (!seconds) return fail(leg, "memory under load", seconds.error().message());
    leg.memoryPeak.push_back(static_cast<double>(peak) / (1 << 20));
    std::printf("round %d  %-13s %d downloads at once: resident %7.1f MiB at the peak\n", _round, leg.name.c_str(),
                _o.memoryStreams, leg.memoryPeak.back());
    std::fflush(stdout);
  }

  const world::World& _w;
  const Options& _o;
  std::vector<Leg>& _legs;
  const live::IperfLink* _link;
  std::vector<char> _payload;
  int _round = 0;
};

std::string medianCell(const std::vector<double>& values, const char* format) {
  return values.empty() ? "-" : live::figure(median(values), format);
}

std::string ratioCell(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.empty() || b.empty() || median(b) == 0) return "-";
  return live::figure(median(a) / median(b), "%.2fx");
}

live::BenchTable tableOf(const std::vector<Leg>& legs, const Options& o) {
  live::BenchTable table;
  table.header = {"measure, " + live::loadText(o.load)};
  for (const Leg& leg : legs) table.header.push_back(leg.name);
  table.header.push_back("tunnel / ssh -L");
  auto find = [&](const std::string& name) -> const Leg& {
    return *std::find_if(legs.begin(), legs.end(), [&](const Leg& l) { return l.name == name; });
  };
  const Leg& tunnel = find("tunnel");
  const Leg& ssh = find("ssh -L");
  auto row = [&](const std::string& measure, const std::function<std::vector<double>(const Leg&)>& of,
                 const char* format) {
    std::vector<std::string> cells{measure};
    for (const Leg& leg : legs) cells.push_back(leg.runs() ? medianCell(of(leg), format) : "skipped");
    cells.push_back(ratioCell(of(tunnel), of(ssh)));
    table.rows.push_back(cells);
  };
  struct Kind {
    const char* name;
    const Bulk Leg::*bulk;
  };
  const Kind kinds[] = {{"download, 1 connection", &Leg::down},
                        {"upload, 1 connection", &Leg::up},
                        {"download, 8 connections", &Leg::parallel}};
  for (const Kind& k : kinds) row(std::string(k.name) + " (MB/s)", [&](const Leg& l) { return (l.*k.bulk).rate; }, "%.1f");
  for (const Kind& k : kinds) {
    row(std::string(k.name) + ": client CPU (s/GB)", [&](const Leg& l) { return (l.*k.bulk).clientCpu; }, "%.2f");
    row(std::string(k.name) + ": far end CPU (s/GB)", [&](const Leg& l) { return (l.*k.bulk).farCpu; }, "%.2f");
  }
  row("1-byte round trip p50 (us)", [](const Leg& l) { return l.rttP50; }, "%.0f");
  row("1-byte round trip p99 (us)", [](const Leg& l) { return l.rttP99; }, "%.0f");
  {
    std::vector<std::string> cells{"round trips over 30 ms"};
    for (const Leg& leg : legs) {
      cells.push_back(!leg.runs() ? "skipped"
                      : leg.rttCount == 0 ? "-"
                                          : std::to_string(leg.stalls) + " of " + std::to_string(leg.rttCount));
    }
    cells.push_back("-");
    table.rows.push_back(cells);
  }
  row("open a connection p50 (ms)", [](const Leg& l) { return l.openP50; }, "%.2f");
  row("open a connection p90 (ms)", [](const Leg& l) { return l.openP90; }, "%.2f");
  row("connections/s, 8 at a time", [](const Leg& l) { return l.rate; }, "%.0f");
  auto one = [](const std::optional<double>& v) { return v ? std::vector<double>{*v} : std::vector<double>{}; };
  row("client resident, connected and idle (MiB)", [&](const Leg& l) { return one(l.memoryIdle); }, "%.1f");
  row("client resident, " + std::to_string(o.memoryStreams) + " downloads at once (MiB, peak)",
      [](const Leg& l) { return l.memoryPeak; }, "%.1f");
  row("client resident, " + std::to_string(o.afterSeconds) + " s after them (MiB)",
      [&](const Leg& l) { return one(l.memoryAfter); }, "%.1f");
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parseOptions(argc, argv, o)) return 2;
  if (::geteuid() != 0) {
    std::fprintf(stderr, "the world's namespaces need root\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);

  const char* prefix = o.pools ? "kvpools" : o.pages ? "kvpages" : "kvbench";
  world::WorldSettings settings = world::worldSettingsFromEnvironment(prefix);
  settings.nodeAllowsForwarding = true;
  settings.nodeLogLevel = "ERROR";
  if (o.pools || o.pages) {
    // The start modes choose the pool only where the grant has both features.
    settings.draxoFeatures = {"v2", "d2_hybrid"};
    settings.outsideTunnels = false;
  }
  world::removeWorldOnStopSignal(settings);
  auto made = world::World::create(settings);
  if (!made) {
    std::fprintf(stderr, "the world cannot be made: %s\n", made.error().message().c_str());
    return 2;
  }
  world::World& w = **made;
  auto servers = live::BenchServers::start(w.network().destination(), kServicePortBase);
  if (!servers) {
    std::fprintf(stderr, "the destination's services cannot start: %s\n", servers.error().message().c_str());
    return 2;
  }
  const live::BenchServers& services = **servers;
  const live::BenchPorts destinationPorts = [&services](BenchService s) { return services.port(s); };
  const live::BenchPorts forwardPorts = [](BenchService s) {
    return static_cast<std::uint16_t>(kForwardPortBase + static_cast<std::uint16_t>(s));
  };

  live::LiveClient client(w);
  std::string failure;
  if (!client.start(failure)) {
    std::fprintf(stderr, "korvel_vpn cannot start: %s\n%s\n", failure.c_str(), client.output().c_str());
    return 2;
  }
  if (o.pools) {
    return live::runPoolsBench(w, client, services,
                               {.mib = o.mib, .rounds = o.rounds, .roundTrips = o.roundTrips,
                                .lossPermille = o.lossPermille, .ssh = o.ssh, .cipher = kCipher, .load = o.load});
  }
  if (o.pages) {
    return live::runPageBench(w, client,
                              {.rounds = o.rounds, .loads = o.pageLoads, .resources = o.pageResources, .ssh = o.ssh,
                               .cipher = kCipher, .load = o.load, .chromium = o.chromium});
  }
  const live::ControlAnswer connected = client.connect();
  if (!connected.ok() || client.state() != "connected") {
    std::fprintf(stderr, "the connect failed: %s\n%s\n", connected.output.c_str(), client.output().c_str());
    return 2;
  }

  std::vector<live::SshForward> forwards;
  for (BenchService s : {BenchService::source, BenchService::sink, BenchService::echo, BenchService::hello}) {
    forwards.push_back({forwardPorts(s), settings.destinationAddress, services.port(s)});
  }
  auto ssh = live::PersistentSsh::start(w, o.ssh, kCipher, forwards, kSocksPort, 30s);
  if (!ssh) {
    std::fprintf(stderr, "ssh cannot forward: %s\n", ssh.error().message().c_str());
    return 2;
  }

  std::unique_ptr<live::IperfLink> link;
  std::string linkSkipped = live::IperfLink::unavailable();
  if (linkSkipped.empty()) {
    auto started = live::IperfLink::start(w);
    if (started) {
      link = std::move(*started);
    } else {
      linkSkipped = started.error().message();
    }
  }
  std::unique_ptr<live::WireGuardAnchor> wireguard;
  std::string wireguardSkipped = live::WireGuardAnchor::unavailable();
  if (wireguardSkipped.empty()) {
    auto started = live::WireGuardAnchor::start(w);
    if (started) {
      wireguard = std::move(*started);
    } else {
      wireguardSkipped = started.error().message();
    }
  }

  std::vector<Leg> legs(6);
  Leg& linkLeg = legs[0];
  linkLeg.name = "link (iperf3)";
  linkLeg.iperf = true;
  linkLeg.roundTrips = linkLeg.opens = false;
  linkLeg.skipped = linkSkipped;
  Leg& direct = legs[1];
  direct.name = "direct";
  direct.ns = &w.network().provider();
  direct.open = live::tcpOpener(settings.destinationAddress, destinationPorts);
  Leg& wg = legs[2];
  wg.name = "wireguard-go";
  wg.ns = &w.network().client();
  wg.skipped = wireguardSkipped;
  if (wireguard) {
    wg.open = live::tcpOpener(settings.destinationAddress, destinationPorts, wireguard->clientDevice());
    wg.client = wireguard->clientPid();
    wg.farEnd = true;
  }
  Leg& tunnel = legs[3];
  tunnel.name = "tunnel";
  tunnel.ns = &w.network().client();
  tunnel.open = live::tcpOpener(settings.destinationAddress, destinationPorts);
  tunnel.client = client.pid();
  tunnel.farEnd = true;
  Leg& forward = legs[4];
  forward.name = "ssh -L";
  forward.ns = &w.network().client();
  forward.open = live::tcpOpener("127.0.0.1", forwardPorts);
  forward.client = (*ssh)->pid();
  forward.farEnd = true;
  Leg& socks = legs[5];
  socks.name = "ssh -D";
  socks.ns = &w.network().client();
  socks.open = live::socksOpener(kSocksPort, settings.destinationAddress, destinationPorts);
  socks.bulk = socks.roundTrips = false;
  for (const Leg& leg : legs) {
    if (!leg.runs()) std::printf("%s: skipped: %s\n", leg.name.c_str(), leg.skipped.c_str());
  }

  // Connected and idle: every connection up, nothing carried yet but a moment's settling.
  std::this_thread::sleep_for(2s);
  for (Leg& leg : legs) {
    if (leg.runs() && leg.client > 0) {
      if (auto rss = live::processResidentBytes(leg.client)) leg.memoryIdle = static_cast<double>(*rss) / (1 << 20);
    }
  }

  std::printf("%llu MiB down and up per run, %d rounds, %s for both SSH legs\n",
              static_cast<unsigned long long>(o.mib), o.rounds, kCipher);
  std::fflush(stdout);
  Bench bench(w, o, legs, link.get());
  const std::string loadBefore = live::machineLoad();
  {
    const live::BusyLoad load(o.load);
    std::printf("%s, machine load averages %s\n", live::loadText(o.load).c_str(), loadBefore.c_str());
    std::fflush(stdout);
    for (int r = 1; r <= o.rounds; ++r) bench.round(r);
  }
  const std::string loadAfter = live::machineLoad();

  if (o.afterSeconds > 0) {
    std::printf("waiting %d s before the last memory reading\n", o.afterSeconds);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(o.afterSeconds));
  }
  for (Leg& leg : legs) {
    if (leg.runs() && leg.client > 0) {
      if (auto rss = live::processResidentBytes(leg.client)) leg.memoryAfter = static_cast<double>(*rss) / (1 << 20);
    }
  }

  std::printf("\nmedians of %d rounds, %s; machine load averages (1, 5, 15 min) %s before, %s after\n\n%s",
              o.rounds, live::loadText(o.load).c_str(), loadBefore.c_str(), loadAfter.c_str(),
              tableOf(legs, o).markdown().c_str());
  bool ok = true;
  for (const Leg& leg : legs) ok = ok && !leg.failed;
  if (!linkSkipped.empty()) std::printf("\nlink (iperf3) skipped: %s\n", linkSkipped.c_str());
  if (!wireguardSkipped.empty()) std::printf("wireguard-go skipped: %s\n", wireguardSkipped.c_str());
  client.disconnect();
  return ok ? 0 : 1;
}
