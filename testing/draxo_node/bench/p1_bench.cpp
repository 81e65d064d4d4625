// Bulk TCP through protocol 1 against OpenSSH's own forwarding, side by side: the same
// bytes (made before any clock starts) to the same loopback destination through the same
// sshd with the same cipher, each client a process of its own measured the same way
// (testing/sshd/bench/bench_run.h): lib/ssh carrying one protocol 1 flow to the test node,
// `ssh -W` forwarding one direct-tcpip channel, and lib/ssh carrying 32 protocol 1 flows
// in one session, against the ceiling the single SSH connection shows. The node's and
// sshd's CPU count for neither client.
//
//   korvel_draxo_p1_bench [MiB per run, default 1024] [rounds, default 3] [ssh path]
//
// Each round runs the three clients in an order that turns with the round; the table gives
// the medians over the rounds.

#include "testing/draxo_node/bench/bench_peers.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/sshd/bench/bench_run.h"
#include "testing/sshd/bench/openssh_forward.h"
#include "testing/support/bench_stats.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef KORVEL_DRAXO_P1_BENCH_CLIENT
#error "KORVEL_DRAXO_P1_BENCH_CLIENT must name the protocol 1 bench client"
#endif

namespace sshd = korvel::testing::sshd;
namespace node = korvel::testing::draxo_node;
using korvel::testing::median;

namespace {

constexpr std::size_t kChunk = 256 * 1024;

std::vector<std::string> draxoArgv(const sshd::SshdPeer& peer, const std::string& destination, int flows) {
  return {KORVEL_DRAXO_P1_BENCH_CLIENT, peer.address(), peer.user(), peer.clientSeedFile(),
          peer.hostKeyFile("ed25519"), destination, std::to_string(flows)};
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string sshPath = argc > 3 ? argv[3] : "/usr/bin/ssh";
  const std::uint64_t total = mib << 20;
  signal(SIGPIPE, SIG_IGN);
  node::bench::LoopbackServer sink(node::bench::LoopbackServer::Kind::counting);
  if (!sink.ok()) {
    std::fprintf(stderr, "cannot listen on loopback\n");
    return 2;
  }
  std::vector<char> chunk(kChunk);
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((i * 2654435761u) >> 13);

  const std::vector<std::string> ciphers = {"aes128-gcm@openssh.com", "chacha20-poly1305@openssh.com"};
  const std::vector<std::string> clients = {"p1 1 flow", "ssh -W", "p1 32 flows"};
  struct Runs {
    std::vector<double> throughput, cpuPerGb;
    bool ok = true;
  };
  const double gb = static_cast<double>(total) / 1e9;
  std::printf("%llu MiB per run over loopback through sshd to one destination, %d rounds\n",
              static_cast<unsigned long long>(mib), rounds);
  bool ok = true;
  std::vector<std::vector<Runs>> runs(ciphers.size(), std::vector<Runs>(clients.size()));
  for (std::size_t c = 0; c < ciphers.size(); ++c) {
    // One sshd per cipher, offering only that cipher, so that both clients use it; no
    // DEBUG3 logging, so that sshd's logging does not set the pace.
    sshd::SshdOptions options{.logLevel = "ERROR"};
    options.allowTcpForwarding = true;
    options.extraConfig = {"Ciphers " + ciphers[c]};
    std::string whyNot;
    auto peer = node::DraxoNodePeer::start(node::NodeSettings{}, whyNot, options);
    if (!peer) {
      std::fprintf(stderr, "sshd unavailable: %s\n", whyNot.c_str());
      return 2;
    }
    for (int round = 0; round < rounds; ++round) {
      for (std::size_t turn = 0; turn < clients.size(); ++turn) {
        const std::size_t k = (turn + static_cast<std::size_t>(round)) % clients.size();
        const auto argv = k == 1   ? sshd::openSshForwardArgv(sshPath, peer->sshd(), ciphers[c], sink.address())
                          : k == 0 ? draxoArgv(peer->sshd(), sink.address(), 1)
                                   : draxoArgv(peer->sshd(), sink.address(), 32);
        const sshd::ClientFigures f = sshd::runBenchClient(argv, chunk, total);
        runs[c][k].ok = runs[c][k].ok && f.ok;
        runs[c][k].throughput.push_back(gb * 1000 / f.wall);
        runs[c][k].cpuPerGb.push_back(f.cpu / gb);
        std::printf("round %d  %-12s %-30s %s %7.0f MB/s  %.3f CPU s/GB\n", round + 1, clients[k].c_str(),
                    ciphers[c].c_str(), f.ok ? "ok  " : "FAIL", gb * 1000 / f.wall, f.cpu / gb);
        std::fflush(stdout);
      }
    }
  }
  std::printf("\nmedians of %d                  | client       |    MB/s | CPU s/GB\n", rounds);
  for (std::size_t c = 0; c < ciphers.size(); ++c) {
    for (std::size_t k = 0; k < clients.size(); ++k) {
      std::printf("%-38s | %-12s | %7.0f | %8.3f\n", ciphers[c].c_str(), clients[k].c_str(),
                  median(runs[c][k].throughput), median(runs[c][k].cpuPerGb));
      ok = ok && runs[c][k].ok;
    }
  }
  return ok ? 0 : 1;
}
