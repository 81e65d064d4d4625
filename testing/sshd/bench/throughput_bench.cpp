// Throughput and CPU per GB of lib/ssh's client against OpenSSH's `ssh`, each run as a
// process of its own the same way: started with its standard input on a pipe that this
// program fills with the same bytes (made before any clock starts), running the test
// sshd's "sink" command (which counts what arrives and prints the count). A client's CPU
// is its whole process's, user and system, from exec to exit (wait4's rusage); the wall
// time runs from the start to the exit. sshd's own CPU counts for neither.
//
//   korvel_sshd_throughput_bench [MiB per run, default 1024] [rounds, default 3]
//                                [ssh path, default /usr/bin/ssh]
//
// Each round runs every cipher with both clients, alternating which goes first; the table
// gives the medians over the rounds.

#include "testing/sshd/bench/bench_run.h"
#include "testing/sshd/sshd_peer.h"
#include "testing/support/bench_stats.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef KORVEL_SSHD_BENCH_CLIENT
#error "KORVEL_SSHD_BENCH_CLIENT must name the lib/ssh client program"
#endif

namespace sshd = korvel::testing::sshd;
using korvel::testing::median;

namespace {

constexpr std::size_t kChunk = 256 * 1024;

std::vector<std::string> libSshArgv(const sshd::SshdPeer& peer, const std::string& cipher) {
  return {KORVEL_SSHD_BENCH_CLIENT, peer.address(), peer.user(), peer.clientSeedFile(),
          peer.hostKeyFile("ed25519"), cipher, "sink"};
}

std::vector<std::string> openSshArgv(const std::string& sshPath, const sshd::SshdPeer& peer, const std::string& cipher) {
  return {sshPath, "-F", "/dev/null", "-T", "-i", peer.clientKeyFile(), "-p", std::to_string(peer.port()),
          "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
          "-o", "LogLevel=ERROR", "-o", "Ciphers=" + cipher, "-o", "HostKeyAlgorithms=ssh-ed25519",
          "-o", "KexAlgorithms=curve25519-sha256", "-l", peer.user(), "127.0.0.1", "sink"};
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string sshPath = argc > 3 ? argv[3] : "/usr/bin/ssh";
  const std::uint64_t total = mib << 20;
  signal(SIGPIPE, SIG_IGN);
  std::string whyNot;
  // A server without DEBUG3 logging, so that sshd's own logging does not set the pace.
  auto peer = sshd::SshdPeer::start(sshd::SshdOptions{.logLevel = "ERROR"}, whyNot);
  if (!peer) {
    std::fprintf(stderr, "sshd unavailable: %s\n", whyNot.c_str());
    return 2;
  }
  std::vector<char> chunk(kChunk);
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((i * 2654435761u) >> 13);

  const std::vector<std::string> ciphers = {"aes128-gcm@openssh.com", "chacha20-poly1305@openssh.com"};
  struct Runs {
    std::vector<double> throughput, cpuPerGb;
    bool ok = true;
  };
  std::vector<Runs> ours(ciphers.size()), theirs(ciphers.size());
  const double gb = static_cast<double>(total) / 1e9;
  std::printf("%llu MiB per run over loopback into sshd, %d rounds\n", (unsigned long long)mib, rounds);
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t c = 0; c < ciphers.size(); ++c) {
      for (int turn = 0; turn < 2; ++turn) {
        const bool libSshTurn = (turn == 0) == (round % 2 == 0);
        const auto argv = libSshTurn ? libSshArgv(*peer, ciphers[c]) : openSshArgv(sshPath, *peer, ciphers[c]);
        const sshd::ClientFigures f = sshd::runBenchClient(argv, chunk, total);
        auto& runs = libSshTurn ? ours[c] : theirs[c];
        runs.ok = runs.ok && f.ok;
        runs.throughput.push_back(gb * 1000 / f.wall);
        runs.cpuPerGb.push_back(f.cpu / gb);
        std::printf("round %d  %-8s %-30s %s %7.0f MB/s  %.3f CPU s/GB\n", round + 1, libSshTurn ? "lib/ssh" : "ssh",
                    ciphers[c].c_str(), f.ok ? "ok  " : "FAIL", gb * 1000 / f.wall, f.cpu / gb);
        std::fflush(stdout);
      }
    }
  }
  std::printf("\nmedians of %d          | lib/ssh MB/s | ssh MB/s | ratio | lib/ssh CPU s/GB | ssh CPU s/GB | ratio\n",
              rounds);
  bool ok = true;
  for (std::size_t c = 0; c < ciphers.size(); ++c) {
    const double t1 = median(ours[c].throughput), t2 = median(theirs[c].throughput);
    const double c1 = median(ours[c].cpuPerGb), c2 = median(theirs[c].cpuPerGb);
    std::printf("%-30s | %12.0f | %8.0f | %5.2f | %16.3f | %12.3f | %5.2f\n", ciphers[c].c_str(), t1, t2, t1 / t2, c1,
                c2, c1 / c2);
    ok = ok && ours[c].ok && theirs[c].ok;
  }
  return ok ? 0 : 1;
}
