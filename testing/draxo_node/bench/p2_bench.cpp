// Protocol 2 against protocol 1 and OpenSSH's own forwarding, side by side in one run:
// the same node behind the same sshd with the same cipher, the same bytes (made before any
// clock starts) to the same loopback destination, each client a process of its own
// measured the same way (testing/sshd/bench/bench_run.h):
//   - "p2": the real protocol 2 client with 4 carriers (Dial over DialSSH carriers, one flow
//     through DialEndpoint) to the node's protocol 2 side behind its broker, each bulk flow
//     on a home carrier as the session does by default; "p2 striped": the same with the
//     session's StripeBulk, bulk chunks over all carriers;
//   - "p1 1 connection": lib/ssh carrying one protocol 1 flow over one SSH connection;
//   - "ssh -W": one direct-tcpip channel of OpenSSH's client.
// Everything runs in a network namespace the bench makes (loopback only, MTU 1500, one
// segment per packet where `ip` can set it), once with a clean path and once with
// nftables dropping a share of the packets to and from sshd's port, that is on the
// carriers' path and nowhere else. For each it gives bulk MB/s and the client's CPU
// seconds per GB, then the round trips of one-byte requests to an echo destination over
// the same session (for OpenSSH: the same connection, with two local forwards) while a
// bulk flow runs beside them.
//
//   korvel_draxo_p2_bench [MiB per run, 256] [rounds, 3] [ssh path, /usr/bin/ssh]
//                         [loss per mille, 20] [protocol 2 client threads, 2] [carriers, 4]
//                         [bulk flows of protocol 1 and 2, 1]
//
// Needs root (the namespace, nftables' nft). Each round runs the four clients in an order
// that turns with the round; the table gives the medians over the rounds. With
// KORVEL_BENCH_CLIENT_LOG set, the protocol 2 client appends its session's log lines there.

#include "testing/draxo_node/bench/bench_peers.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/netns/command.h"
#include "testing/netns/network_namespace.h"
#include "testing/sshd/bench/bench_run.h"
#include "testing/sshd/bench/openssh_forward.h"
#include "testing/sshd/process.h"
#include "testing/support/bench_stats.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifndef KORVEL_DRAXO_P1_BENCH_CLIENT
#error "KORVEL_DRAXO_P1_BENCH_CLIENT must name the protocol 1 bench client"
#endif
#ifndef KORVEL_DRAXO_P2_BENCH_CLIENT
#error "KORVEL_DRAXO_P2_BENCH_CLIENT must name the protocol 2 bench client"
#endif

namespace sshd = korvel::testing::sshd;
namespace netns = korvel::testing::netns;
namespace node = korvel::testing::draxo_node;
using korvel::testing::median;
using korvel::testing::percentile;
using node::bench::kMaxRoundTrips;
using node::bench::LoopbackServer;

namespace {

constexpr std::size_t kChunk = 256 * 1024;
constexpr const char* kCipher = "aes128-gcm@openssh.com";
constexpr const char* kLossTable = "korvel_bench_loss";

struct Settings {
  std::uint64_t mib = 256;
  int rounds = 3;
  std::string sshPath = "/usr/bin/ssh";
  int lossPermille = 20;
  int p2Threads = 2;
  int carriers = 4;
  int flows = 1;  // bulk flows of the protocol 1 and 2 clients (OpenSSH: always one)
};

enum Client { kP2, kP2Striped, kP1, kSsh, kClients };
const char* const kClientNames[kClients] = {"p2", "p2 striped", "p1 1 connection", "ssh -W / -L"};

// One run's round trips: how many, their median and 99th percentile in microseconds.
struct RoundTrips {
  bool ok = false;
  double samples = 0, p50 = 0, p99 = 0;
};

// Makes a namespace and moves the whole process into it before any thread or child
// exists, so that sshd, the node, the clients and the destinations all share its
// loopback. Loopback gets a real path's MTU and, where `ip` can set it, one segment per
// packet (no 64 KiB offload bursts), so that a dropped packet is one segment as on a real
// path; `segments` tells which.
std::unique_ptr<netns::NetworkNamespace> enterNamespace(std::string& segments, std::string& whyNot) {
  auto made = netns::NetworkNamespace::create();
  if (!made) {
    whyNot = made.error().message();
    return nullptr;
  }
  auto ns = std::move(*made);
  segments = "one segment per packet";
  if (ns->ipBatch({"link set lo mtu 1500 gso_max_size 1500 gso_max_segs 1"})) {
    segments = "offload bursts of up to 64 KiB";
    if (auto e = ns->ipBatch({"link set lo mtu 1500"})) {
      whyNot = e.message();
      return nullptr;
    }
  }
  if (auto e = ns->ipBatch({"link set lo up"})) {
    whyNot = e.message();
    return nullptr;
  }
  const std::string path = "/run/netns/" + ns->name();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) {
    whyNot = "cannot enter " + path;
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  ::close(fd);
  return ns;
}

// Drops `permille` of the TCP packets to and from `port` (none: the table goes away).
bool setLoss(std::uint16_t port, int permille, std::string& whyNot) {
  std::string rules = std::string("table inet ") + kLossTable + "\ndelete table inet " + kLossTable + "\n";
  if (permille > 0) {
    const std::string p = std::to_string(port), share = std::to_string(permille);
    rules += std::string("table inet ") + kLossTable + " {\n  chain input {\n" +
             "    type filter hook input priority 0; policy accept;\n" +
             "    tcp dport " + p + " numgen random mod 1000 < " + share + " drop\n" +
             "    tcp sport " + p + " numgen random mod 1000 < " + share + " drop\n  }\n}\n";
  }
  const std::vector<std::string> argv{"nft", "-f", "-"};
  const netns::CommandResult done = netns::runCommand(argv, rules);
  if (!done.ok()) whyNot = netns::describe(argv, done);
  return done.ok();
}

std::vector<std::string> p1Argv(const sshd::SshdPeer& peer, const std::string& destination, const Settings& s) {
  return {KORVEL_DRAXO_P1_BENCH_CLIENT, peer.address(), peer.user(), peer.clientSeedFile(),
          peer.hostKeyFile("ed25519"), destination, std::to_string(s.flows)};
}

std::vector<std::string> p2Argv(const sshd::SshdPeer& peer, const std::string& destination, const Settings& s,
                                bool striped) {
  return {KORVEL_DRAXO_P2_BENCH_CLIENT, peer.address(), peer.user(), peer.clientSeedFile(),
          peer.hostKeyFile("ed25519"), destination, std::to_string(s.flows), std::to_string(s.carriers), std::to_string(s.p2Threads),
          striped ? "stripe" : "home"};
}

int connectLoopback(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  const int one = 1;
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// A port nobody listens on now (the kernel's choice for a socket bound and let go).
std::uint16_t freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  std::uint16_t port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

// One-byte round trips over `fd` until `stop` (at most kMaxRoundTrips), in microseconds.
std::vector<double> timeRoundTrips(int fd, const std::atomic<bool>& stop) {
  std::vector<double> samples;
  char byte = 'r';
  while (!stop && samples.size() < kMaxRoundTrips) {
    const auto t0 = std::chrono::steady_clock::now();
    if (::write(fd, &byte, 1) != 1 || ::read(fd, &byte, 1) != 1) return {};
    samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  return samples;
}

RoundTrips summarize(const std::vector<double>& samples) {
  RoundTrips r;
  r.ok = !samples.empty();
  r.samples = static_cast<double>(samples.size());
  r.p50 = percentile(samples, 0.5);
  r.p99 = percentile(samples, 0.99);
  return r;
}

// One of our clients with a bulk flow to the sink and round trips to the echo, the latter
// written by the client to a file.
RoundTrips clientRoundTrips(std::vector<std::string> argv, const std::string& echo, const std::vector<char>& chunk,
                            std::uint64_t total) {
  char name[] = "/tmp/korvel-bench-rtt-XXXXXX";
  const int fd = mkostemp(name, O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  argv.push_back(echo);
  argv.push_back(name);
  const sshd::ClientFigures f = sshd::runBenchClient(argv, chunk, total);
  RoundTrips r;
  std::ifstream in(name);
  in >> r.samples >> r.p50 >> r.p99;
  ::unlink(name);
  r.ok = f.ok && r.samples > 0;
  return r;
}

// OpenSSH's client with two local forwards over one connection, one to the sink and one
// to the echo: the bench writes the bulk into the first while it times the second.
RoundTrips openSshRoundTrips(const Settings& settings, const sshd::SshdPeer& peer, const LoopbackServer& sink,
                             const LoopbackServer& echo, const std::vector<char>& chunk, std::uint64_t total) {
  const std::uint16_t bulkPort = freePort(), echoPort = freePort();
  std::vector<std::string> argv = sshd::openSshForwardArgv(settings.sshPath, peer, kCipher, sink.address());
  const auto w = std::find(argv.begin(), argv.end(), "-W");
  if (w == argv.end() || bulkPort == 0 || echoPort == 0) return {};
  const auto at = argv.erase(w, w + 2);
  argv.insert(at, {"-N", "-o", "ExitOnForwardFailure=yes", "-L",
                   "127.0.0.1:" + std::to_string(bulkPort) + ":" + sink.address(), "-L",
                   "127.0.0.1:" + std::to_string(echoPort) + ":" + echo.address()});
  const pid_t pid = sshd::spawnProcess(argv, sshd::ChildStreams{.errorFile = "/dev/null"});
  if (pid < 0) return {};
  int echoFd = -1;
  for (int i = 0; i < 1000 && echoFd < 0; ++i) {
    echoFd = connectLoopback(echoPort);
    if (echoFd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const int bulkFd = echoFd < 0 ? -1 : connectLoopback(bulkPort);
  RoundTrips r;
  if (bulkFd >= 0) {
    std::atomic<bool> bulkDone{false};
    bool bulkOk = false;
    std::thread bulk([&] {
      std::uint64_t sent = 0;
      while (sent < total) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), total - sent));
        const ssize_t wrote = ::write(bulkFd, chunk.data(), n);
        if (wrote <= 0) break;
        sent += static_cast<std::uint64_t>(wrote);
      }
      ::shutdown(bulkFd, SHUT_WR);
      char answer[64] = {};
      std::size_t have = 0;
      for (ssize_t n; have < sizeof answer - 1 && (n = ::read(bulkFd, answer + have, sizeof answer - 1 - have)) > 0;) {
        have += static_cast<std::size_t>(n);
      }
      bulkOk = sent == total && std::strtoull(answer, nullptr, 10) == total;
      bulkDone = true;
    });
    const std::vector<double> samples = timeRoundTrips(echoFd, bulkDone);
    bulk.join();
    r = summarize(samples);
    r.ok = r.ok && bulkOk;
  }
  if (bulkFd >= 0) ::close(bulkFd);
  if (echoFd >= 0) ::close(echoFd);
  ::kill(pid, SIGTERM);
  (void)::waitpid(pid, nullptr, 0);
  return r;
}

struct Runs {
  std::vector<double> throughput, cpuPerGb, p50, p99, samples;
  bool ok = true;
};

Settings parse(int argc, char** argv) {
  Settings s;
  if (argc > 1) s.mib = std::strtoull(argv[1], nullptr, 10);
  if (argc > 2) s.rounds = std::max(1, std::atoi(argv[2]));
  if (argc > 3) s.sshPath = argv[3];
  if (argc > 4) s.lossPermille = std::clamp(std::atoi(argv[4]), 0, 1000);
  if (argc > 5) s.p2Threads = std::max(1, std::atoi(argv[5]));
  if (argc > 6) s.carriers = std::max(1, std::atoi(argv[6]));
  if (argc > 7) s.flows = std::max(1, std::atoi(argv[7]));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = parse(argc, argv);
  const std::uint64_t total = settings.mib << 20;
  const double gb = static_cast<double>(total) / 1e9;
  signal(SIGPIPE, SIG_IGN);
  std::string whyNot, segments;
  const auto ns = enterNamespace(segments, whyNot);
  if (!ns) {
    std::fprintf(stderr, "no network namespace: %s\n", whyNot.c_str());
    return 2;
  }
  LoopbackServer sink(LoopbackServer::Kind::counting);
  LoopbackServer echo(LoopbackServer::Kind::echo);
  if (!sink.ok() || !echo.ok()) {
    std::fprintf(stderr, "cannot listen on loopback\n");
    return 2;
  }
  std::vector<char> chunk(kChunk);
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((i * 2654435761u) >> 13);

  // One sshd offering only the one cipher, so that every client uses it; the node behind
  // it with its broker, so that the carriers of one protocol 2 session meet.
  sshd::SshdOptions options{.logLevel = "ERROR"};
  options.allowTcpForwarding = true;
  options.extraConfig = {std::string("Ciphers ") + kCipher};
  auto peer = node::DraxoNodePeer::start(node::NodeSettings{}, whyNot, options, true);
  if (!peer) {
    std::fprintf(stderr, "sshd unavailable: %s\n", whyNot.c_str());
    return 2;
  }
  const std::vector<int> losses = {0, settings.lossPermille};
  std::printf("%llu MiB per run in namespace %s (MTU 1500, %s) through sshd (%s) to loopback"
              " destinations, %d rounds; p2: %d carriers, %d client threads; p1 and p2: %d bulk flows\n",
              static_cast<unsigned long long>(settings.mib), ns->name().c_str(), segments.c_str(), kCipher,
              settings.rounds, settings.carriers, settings.p2Threads, settings.flows);
  bool ok = true;
  std::vector<std::vector<Runs>> runs(losses.size(), std::vector<Runs>(kClients));
  for (std::size_t l = 0; l < losses.size(); ++l) {
    if (!setLoss(peer->sshd().port(), losses[l], whyNot)) {
      std::fprintf(stderr, "nftables: %s\n", whyNot.c_str());
      return 2;
    }
    for (int round = 0; round < settings.rounds; ++round) {
      for (int turn = 0; turn < kClients; ++turn) {
        const int k = (turn + round) % kClients;
        const auto bulkArgv = k == kSsh  ? sshd::openSshForwardArgv(settings.sshPath, peer->sshd(), kCipher,
                                                                    sink.address())
                              : k == kP1 ? p1Argv(peer->sshd(), sink.address(), settings)
                                         : p2Argv(peer->sshd(), sink.address(), settings, k == kP2Striped);
        const sshd::ClientFigures f = sshd::runBenchClient(bulkArgv, chunk, total);
        Runs& r = runs[l][static_cast<std::size_t>(k)];
        r.ok = r.ok && f.ok;
        r.throughput.push_back(gb * 1000 / f.wall);
        r.cpuPerGb.push_back(f.cpu / gb);
        const RoundTrips t = k == kSsh ? openSshRoundTrips(settings, peer->sshd(), sink, echo, chunk, total)
                                       : clientRoundTrips(k == kP1 ? p1Argv(peer->sshd(), sink.address(), settings)
                                                                   : p2Argv(peer->sshd(), sink.address(), settings, k == kP2Striped),
                                                          echo.address(), chunk, total);
        r.ok = r.ok && t.ok;
        r.p50.push_back(t.p50);
        r.p99.push_back(t.p99);
        r.samples.push_back(t.samples);
        std::printf("loss %4.1f%%  round %d  %-16s %s %7.1f MB/s  %6.3f CPU s/GB  round trip p50 %7.0f  p99 %7.0f us"
                    " (%0.f)\n",
                    losses[l] / 10.0, round + 1, kClientNames[k], f.ok && t.ok ? "ok  " : "FAIL", gb * 1000 / f.wall,
                    f.cpu / gb, t.p50, t.p99, t.samples);
        std::fflush(stdout);
      }
    }
  }
  std::string cleared;
  (void)setLoss(peer->sshd().port(), 0, cleared);

  std::printf("\nmedians of %d | client           |   MB/s | CPU s/GB | rtt p50 us | rtt p99 us | round trips\n",
              settings.rounds);
  for (std::size_t l = 0; l < losses.size(); ++l) {
    for (int k = 0; k < kClients; ++k) {
      const Runs& r = runs[l][static_cast<std::size_t>(k)];
      std::printf("loss %4.1f%%   | %-16s | %6.1f | %8.3f | %10.0f | %10.0f | %11.0f%s\n", losses[l] / 10.0,
                  kClientNames[k], median(r.throughput), median(r.cpuPerGb), median(r.p50), median(r.p99),
                  median(r.samples), r.ok ? "" : "  (a run failed)");
      ok = ok && r.ok;
    }
    const Runs& p1 = runs[l][kP1];
    for (const int k : {kP2, kP2Striped}) {
      const Runs& p2 = runs[l][static_cast<std::size_t>(k)];
      std::printf("loss %4.1f%%   | %-16s | %5.2fx |          |            | %9.2fx |\n", losses[l] / 10.0,
                  (std::string(kClientNames[k]) + " / p1").c_str(), median(p2.throughput) / median(p1.throughput),
                  median(p2.p99) / median(p1.p99));
    }
  }
  return ok ? 0 : 1;
}
