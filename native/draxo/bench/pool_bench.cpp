// The protocol 1 pool's size against its throughput and its new-flow latency, side by side
// in one run. Each pool runs under a tunnel of its own (TUN device in a network namespace,
// the adapter pump, the tunnel's stack) and goes over sshd to the same test node; the
// application's flows go to one loopback destination (counting_sink.h):
//  - bulk: 32 flows connected first, then all sending at once; MB/s from the release of the
//    senders to the last flow's count;
//  - new-flow latency through the warm pool: connect, empty announcement, answer, close,
//    one flow after another; the median and the 90th percentile of each round.
// The pools: one carrier (one slot of one session channel), four carriers (four slots of
// one channel each), and the tunnel start's own size (four slots of two channels); beside
// them the TUN ceiling, the same tunnel whose flows a plain socket dialer takes straight to
// the destination, which bounds what any pool can reach on this machine. Every
// pool is up and whole before the first round, the payload is made before any clock
// starts, and each round turns the order of the pools; the figures are medians of the
// rounds.
//
//   korvel_draxo_pool_bench [MiB per flow, default 8] [rounds, default 3]
//                           [runtime threads of the tunnel, default 4] [latency flows, default 200]
//
// Needs root (network namespaces, TUN).

#include "native/draxo/bench/counting_sink.h"
#include "native/draxo/bench/flow_cases.h"
#include "native/draxo/bench/rig_dialers.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/sshd/bench/bench_run.h"
#include "testing/support/bench_stats.h"
#include "testing/support/open_files.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace sshd = korvel::testing::sshd;
namespace node = korvel::testing::draxo_node;
namespace bench = korvel::core::bench;
using korvel::testing::median;
using korvel::testing::percentile;
using korvel::testing::raiseOpenFiles;

namespace {

constexpr int kBulkFlows = 32;
constexpr std::size_t kMtu = 1500;
constexpr int kWarmFlows = 20;

struct PoolCase {
  const char* name;
  bench::PoolSize size;  // no slots: the TUN ceiling
};

constexpr PoolCase kPools[] = {
    {"1 carrier", {.slots = 1, .channels = 1}},
    {"4 carriers", {.slots = 4, .channels = 1}},
    {"4 slots x 2", {.slots = 4, .channels = 2}},
    {"TUN ceiling", {.slots = 0, .channels = 0}},
};

struct Figures {
  std::vector<double> mbps, latencyMedian, latencyP90;
  bool ok = true;
};

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mibPerFlow = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 8;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::size_t threads = argc > 3 ? static_cast<std::size_t>(std::max(1, std::atoi(argv[3]))) : 4;
  const int latencyFlows = argc > 4 ? std::max(1, std::atoi(argv[4])) : 200;
  signal(SIGPIPE, SIG_IGN);
  raiseOpenFiles();

  bench::CountingSink sink;
  if (!sink.ok()) {
    std::fprintf(stderr, "cannot listen on loopback\n");
    return 2;
  }
  sshd::SshdOptions options{.logLevel = "ERROR"};
  options.allowTcpForwarding = true;
  options.extraConfig = {"Ciphers aes128-gcm@openssh.com"};
  std::string whyNot;
  auto peer = node::DraxoNodePeer::start(node::NodeSettings{}, whyNot, options);
  if (!peer) {
    std::fprintf(stderr, "sshd unavailable: %s\n", whyNot.c_str());
    return 2;
  }
  bench::NodeAccess access{.port = peer->sshd().port(), .user = peer->sshd().user(),
                           .seedFile = peer->sshd().clientSeedFile(),
                           .hostKeyFile = peer->sshd().hostKeyFile("ed25519")};

  // The payload of every bulk flow, made before any clock starts.
  const std::uint64_t bytesPerFlow = mibPerFlow << 20;
  std::string payload = bench::announceHeader(bytesPerFlow);
  payload.reserve(payload.size() + bytesPerFlow);
  for (std::uint64_t i = 0; i < bytesPerFlow; ++i) payload.push_back(static_cast<char>((i * 2654435761u) >> 13));

  const bench::RigOptions rigOptions{.mtu = kMtu, .threads = threads};
  constexpr std::size_t kCases = std::size(kPools);
  std::vector<std::unique_ptr<bench::TunRig>> rigs;
  for (const auto& pool : kPools) {
    auto rig = pool.size.slots > 0 ? bench::startPoolRig(rigOptions, access, pool.size)
                                   : bench::startRig(rigOptions, nullptr);
    if (!rig) {
      std::fprintf(stderr, "%s: %s\n", pool.name, rig.error().message().c_str());
      return 2;
    }
    (void)(*rig)->ns().sysctl("net.ipv4.tcp_tw_reuse", "1");
    // Warm: the first flows of a tunnel pay for its stack's and the pool's first use.
    (void)bench::newFlowLatencies(**rig, sink.port(), kWarmFlows);
    rigs.push_back(std::move(*rig));
  }
  std::printf("%d bulk flows of %llu MiB each per round, %d new flows per round, %d rounds, MTU %zu, aes128-gcm, "
              "tunnel runtime threads %zu; every pool up and whole before the first round\n",
              kBulkFlows, static_cast<unsigned long long>(mibPerFlow), latencyFlows, rounds, kMtu, threads);

  std::vector<Figures> figures(kCases);
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t turn = 0; turn < kCases; ++turn) {
      const std::size_t k = (turn + static_cast<std::size_t>(round)) % kCases;
      const auto bulk = bench::parallelBulk(*rigs[k], sink.port(), kBulkFlows, payload);
      const bool bulkOk = bulk.flows == kBulkFlows && bulk.answered == kBulkFlows;
      const auto latencies = bench::newFlowLatencies(*rigs[k], sink.port(), latencyFlows);
      const bool latencyOk = static_cast<int>(latencies.size()) == latencyFlows;
      auto& f = figures[k];
      f.ok = f.ok && bulkOk && latencyOk;
      f.mbps.push_back(bulk.megabytesPerSecond());
      f.latencyMedian.push_back(median(latencies));
      f.latencyP90.push_back(percentile(latencies, 0.9));
      std::printf("round %d  %-12s %s  bulk %7.0f MB/s (%d/%d answered, %.2f s)  new flow median %.2f ms, "
                  "p90 %.2f ms (%zu/%d)\n",
                  round + 1, kPools[k].name, bulkOk && latencyOk ? "ok  " : "FAIL", bulk.megabytesPerSecond(),
                  bulk.answered, kBulkFlows, bulk.seconds, f.latencyMedian.back(), f.latencyP90.back(),
                  latencies.size(), latencyFlows);
      std::fflush(stdout);
    }
  }

  bool ok = true;
  const double oneCarrier = median(figures[0].mbps);
  std::printf("\nmedians of %d  | pool         | bulk MB/s | vs 1 carrier | new flow median ms | p90 ms\n", rounds);
  for (std::size_t k = 0; k < kCases; ++k) {
    const double mbps = median(figures[k].mbps);
    std::printf("              | %-12s | %9.0f | %11.2fx | %18.2f | %6.2f\n", kPools[k].name, mbps,
                oneCarrier > 0 ? mbps / oneCarrier : 0, median(figures[k].latencyMedian),
                median(figures[k].latencyP90));
    ok = ok && figures[k].ok;
  }
  std::fflush(stdout);
  rigs.clear();
  return ok ? 0 : 1;
}
