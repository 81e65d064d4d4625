// The tunnel's whole client path against OpenSSH's forwarding, side by side in one run.
// Bulk TCP from an application inside a network namespace, through the TUN device, the
// adapter pump, the tunnel's stack and protocol 1 carriers over sshd to the test node and
// on to a loopback destination ("tunnel p1"); the same bytes through the same sshd with the
// same cipher forwarded by OpenSSH (`ssh -W`); and the TUN ceiling, the same TUN path at the
// same MTU whose flows a plain socket dialer takes straight to the destination. Each
// client is a process of its own, measured the same way (testing/sshd/bench/bench_run.h:
// the payload made before any clock starts, wall time from exec to exit, the client
// process's user and system CPU); sshd's, the node's and the destination's CPU count for
// none. A run with no payload first shows each client's fixed cost (set-up, handshakes),
// which the bulk figures include. The tunnel and the ceiling also download: the same
// number of bytes asked of the destination and read back through the same path ("down").
// With KORVEL_DRAXO_TUN_BENCH_BASELINE naming another build's tunnel bench client, its
// tunnel legs run beside this build's in the same rounds ("baseline p1"), for a before
// and after in one run.
//
// Then, through one tunnel over protocol 1: 2048 concurrent flows each moving a little
// data, with the stack's peak memory against its total bound and what was refused; and
// new flows per second (connect, empty announcement, answer, close), one loop and 16 at
// once, against the ceiling's. A probe shows whether an application's half-close reaches
// the destination through each path (the bulk and flow cases announce their length
// instead, so that they do not depend on it).
//
//   korvel_draxo_tun_bench [MiB per run, default 1024] [rounds, default 3] [ssh path]
//                          [runtime threads of the tunnel client, default 2] [bulk]
// ("bulk": the bulk legs only, without the flow cases).
//
// Needs root (network namespaces, TUN). Each round turns the order of the clients.

#include "native/draxo/bench/counting_sink.h"
#include "native/draxo/bench/flow_cases.h"
#include "native/draxo/bench/rig_dialers.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/sshd/bench/bench_run.h"
#include "testing/sshd/bench/openssh_forward.h"
#include "testing/support/bench_stats.h"
#include "testing/support/open_files.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef KORVEL_DRAXO_TUN_BENCH_CLIENT
#error "KORVEL_DRAXO_TUN_BENCH_CLIENT must name the tunnel bench client"
#endif

namespace sshd = korvel::testing::sshd;
namespace node = korvel::testing::draxo_node;
namespace bench = korvel::core::bench;
using korvel::testing::median;
using korvel::testing::raiseOpenFiles;

namespace {

constexpr std::size_t kChunk = 256 * 1024;
constexpr std::size_t kMtu = 1500;
constexpr int kConcurrentFlows = 2048;
constexpr std::size_t kBytesPerFlow = 8 * 1024;

// One leg of the bulk runs: which client, which way.
struct Leg {
  std::string name;
  enum class Path { tunnel, openSsh, ceiling } path;
  bool down = false;
  std::string client = KORVEL_DRAXO_TUN_BENCH_CLIENT;
};

std::vector<std::string> tunnelArgv(const Leg& leg, sshd::SshdPeer& peer, std::uint64_t bytes, std::uint16_t sinkPort,
                                    const std::string& threads) {
  return {leg.client, leg.down ? "p1-down" : "p1", std::to_string(bytes), std::to_string(sinkPort), std::to_string(kMtu),
          threads, std::to_string(peer.port()), peer.user(), peer.clientSeedFile(), peer.hostKeyFile("ed25519")};
}

std::vector<std::string> ceilingArgv(const Leg& leg, std::uint64_t bytes, std::uint16_t sinkPort, const std::string& threads) {
  return {leg.client, leg.down ? "ceiling-down" : "ceiling", std::to_string(bytes), std::to_string(sinkPort),
          std::to_string(kMtu), threads};
}

std::vector<Leg> legsOfRun() {
  std::vector<Leg> legs = {{"tunnel p1", Leg::Path::tunnel},          {"ssh -W", Leg::Path::openSsh},
                           {"TUN ceiling", Leg::Path::ceiling},       {"tunnel p1 down", Leg::Path::tunnel, true},
                           {"TUN ceil. down", Leg::Path::ceiling, true}};
  if (const char* baseline = std::getenv("KORVEL_DRAXO_TUN_BENCH_BASELINE"); baseline && *baseline) {
    legs.push_back({"baseline p1", Leg::Path::tunnel, false, baseline});
    legs.push_back({"baseline down", Leg::Path::tunnel, true, baseline});
  }
  return legs;
}

struct Runs {
  std::vector<double> throughput, cpuPerGb;
  bool ok = true;
};

bool flowCases(sshd::SshdPeer& peer, bench::CountingSink& sink, const std::string& threads) {
  bench::NodeAccess access{.port = peer.port(), .user = peer.user(), .seedFile = peer.clientSeedFile(),
                           .hostKeyFile = peer.hostKeyFile("ed25519")};
  bench::RigOptions options{.mtu = kMtu, .threads = static_cast<std::size_t>(std::atoi(threads.c_str()))};
  bool ok = true;
  {
    auto rig = bench::startRig(options, &access);
    if (!rig) {
      std::fprintf(stderr, "tunnel over protocol 1: %s\n", rig.error().message().c_str());
      return false;
    }
    sink.resetPeak();
    const auto f = bench::concurrentFlows(**rig, sink.port(), kConcurrentFlows, kBytesPerFlow);
    const bool allIn = f.opened == kConcurrentFlows && f.answered == kConcurrentFlows && f.slotsRefused == 0 &&
                       f.failedConnects == 0 && f.stackPeak <= f.stackTotal;
    ok = ok && allIn;
    std::printf("\n%d concurrent flows through the tunnel over protocol 1, %zu bytes each: %s\n", kConcurrentFlows,
                kBytesPerFlow, allIn ? "ok" : "FAIL");
    std::printf("  opened %d (failed connects %d) in %.2f s, answered exactly %d, live at once %lld, "
                "destination connections at once %lld\n",
                f.opened, f.failedConnects, f.openSeconds, f.answered, static_cast<long long>(f.liveAtPeak),
                static_cast<long long>(sink.peakOpen()));
    std::printf("  refused by the tunnel %lld, failed dials %lld, stack memory peak %.1f MiB of %.0f MiB "
                "(%llu charges denied), process peak resident %.0f MiB\n",
                static_cast<long long>(f.slotsRefused), static_cast<long long>(f.failedDials),
                static_cast<double>(f.stackPeak) / (1 << 20), static_cast<double>(f.stackTotal) / (1 << 20),
                static_cast<unsigned long long>(f.memoryDenials),
                static_cast<double>(bench::peakResidentBytes()) / (1 << 20));
    std::fflush(stdout);
  }
  std::printf("\nnew flows per second (connect, empty announcement, answer, close), 3 s each, medians of 3\n");
  for (const bool overP1 : {true, false}) {
    auto rig = bench::startRig(options, overP1 ? &access : nullptr);
    if (!rig) {
      std::fprintf(stderr, "rig: %s\n", rig.error().message().c_str());
      return false;
    }
    (void)(*rig)->ns().sysctl("net.ipv4.tcp_tw_reuse", "1");
    const auto probe = bench::halfCloseProbe(**rig, sink.port(), std::chrono::seconds(5));
    std::printf("  %-14s half-close reaches the destination: %s (%.2f s)\n", overP1 ? "tunnel p1" : "TUN ceiling",
                probe.answered ? "yes" : "NO, no answer within 5 s", probe.seconds);
    for (const int parallel : {1, 16}) {
      std::vector<double> rates, connects, answers;
      std::uint64_t failed = 0;
      for (int round = 0; round < 3; ++round) {
        const auto f = bench::newFlows(**rig, sink.port(), parallel, std::chrono::seconds(3));
        rates.push_back(f.perSecond());
        connects.push_back(f.connectMs);
        answers.push_back(f.answerMs);
        failed += f.failed;
      }
      ok = ok && failed == 0;
      std::printf("  %-14s %2d loop%s  %8.0f flows/s  (%.0f / %.0f / %.0f; failed %llu)  connect %.2f ms, "
                  "answer %.2f ms\n",
                  overP1 ? "tunnel p1" : "TUN ceiling", parallel, parallel == 1 ? " " : "s", median(rates),
                  rates[0], rates[1], rates[2], static_cast<unsigned long long>(failed), median(connects),
                  median(answers));
      std::fflush(stdout);
    }
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string sshPath = argc > 3 ? argv[3] : "/usr/bin/ssh";
  const std::string threads = argc > 4 ? argv[4] : "2";
  const bool bulkOnly = argc > 5 && std::string(argv[5]) == "bulk";
  const std::uint64_t total = mib << 20;
  signal(SIGPIPE, SIG_IGN);
  raiseOpenFiles();
  bench::CountingSink sink;
  if (!sink.ok()) {
    std::fprintf(stderr, "cannot listen on loopback\n");
    return 2;
  }
  const std::string destination = "127.0.0.1:" + std::to_string(sink.port());
  std::vector<char> chunk(kChunk);
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((i * 2654435761u) >> 13);

  const std::vector<std::string> ciphers = {"aes128-gcm@openssh.com", "chacha20-poly1305@openssh.com"};
  const std::vector<Leg> clients = legsOfRun();
  const double gb = static_cast<double>(total) / 1e9;
  std::printf("%llu MiB per run, one TCP connection from inside the namespace (MTU %zu) or ssh's standard input, "
              "to one loopback destination; %d rounds; tunnel client runtime threads %s\n",
              static_cast<unsigned long long>(mib), kMtu, rounds, threads.c_str());
  bool ok = true;
  std::vector<std::vector<Runs>> runs(ciphers.size(), std::vector<Runs>(clients.size()));
  std::unique_ptr<node::DraxoNodePeer> flowPeer;
  for (std::size_t c = 0; c < ciphers.size(); ++c) {
    sshd::SshdOptions options{.logLevel = "ERROR"};
    options.allowTcpForwarding = true;
    options.extraConfig = {"Ciphers " + ciphers[c]};
    std::string whyNot;
    auto peer = node::DraxoNodePeer::start(node::NodeSettings{}, whyNot, options);
    if (!peer) {
      std::fprintf(stderr, "sshd unavailable: %s\n", whyNot.c_str());
      return 2;
    }
    auto argvOf = [&](std::size_t k, std::uint64_t bytes) {
      const Leg& leg = clients[k];
      switch (leg.path) {
        case Leg::Path::tunnel: return tunnelArgv(leg, peer->sshd(), bytes, sink.port(), threads);
        case Leg::Path::openSsh: return sshd::openSshForwardArgv(sshPath, peer->sshd(), ciphers[c], destination);
        case Leg::Path::ceiling: break;
      }
      return ceilingArgv(leg, bytes, sink.port(), threads);
    };
    // A download reads nothing from its input: it is asked for its bytes by argument.
    auto run = [&](std::size_t k, std::uint64_t bytes) {
      return sshd::runBenchClient(argvOf(k, bytes), chunk, clients[k].down ? 0 : bytes);
    };
    for (std::size_t k = 0; k < clients.size(); ++k) {
      const sshd::ClientFigures f = run(k, 0);
      std::printf("fixed cost  %-14s %-30s %s %6.3f s wall  %.3f CPU s\n", clients[k].name.c_str(), ciphers[c].c_str(),
                  f.ok ? "ok  " : "FAIL", f.wall, f.cpu);
      ok = ok && f.ok;
    }
    for (int round = 0; round < rounds; ++round) {
      for (std::size_t turn = 0; turn < clients.size(); ++turn) {
        const std::size_t k = (turn + static_cast<std::size_t>(round)) % clients.size();
        const sshd::ClientFigures f = run(k, total);
        runs[c][k].ok = runs[c][k].ok && f.ok;
        runs[c][k].throughput.push_back(gb * 1000 / f.wall);
        runs[c][k].cpuPerGb.push_back(f.cpu / gb);
        std::printf("round %d     %-14s %-30s %s %7.0f MB/s  %.3f CPU s/GB\n", round + 1, clients[k].name.c_str(),
                    ciphers[c].c_str(), f.ok ? "ok  " : "FAIL", gb * 1000 / f.wall, f.cpu / gb);
        std::fflush(stdout);
      }
    }
    if (c == 0) flowPeer = std::move(peer);
  }
  std::printf("\nmedians of %d                  | client         |    MB/s | CPU s/GB | vs ssh -W (up)\n", rounds);
  for (std::size_t c = 0; c < ciphers.size(); ++c) {
    const double openSsh = median(runs[c][1].throughput);
    for (std::size_t k = 0; k < clients.size(); ++k) {
      const double mbps = median(runs[c][k].throughput);
      std::printf("%-38s | %-14s | %7.0f | %8.3f | %5.2fx\n", ciphers[c].c_str(), clients[k].name.c_str(), mbps,
                  median(runs[c][k].cpuPerGb), openSsh > 0 ? mbps / openSsh : 0);
      ok = ok && runs[c][k].ok;
    }
  }
  std::fflush(stdout);
  if (!bulkOnly) ok = flowCases(flowPeer->sshd(), sink, threads) && ok;
  return ok ? 0 : 1;
}
