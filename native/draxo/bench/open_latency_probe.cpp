// How long opening a TCP flow takes through the tunnel, and under a flood of half-open
// handshakes.
//
//  - open latency: 500 connects, 50 at a time (50 threads of 10 connects each), from inside
//    the rig's namespace to the counting sink; per connect the time of connect() alone and
//    of connect plus an empty announcement and its answer. Printed as p50 / p90 for the
//    tunnel over a protocol 1 pool (four slots of two channels, the start's own size) and
//    for the TUN ceiling (the same tunnel with a plain socket dialer), side by side, and
//    for a plain loopback connect outside any tunnel.
//  - SYN flood: a raw socket in the namespace sends `rate` SYNs a second from ports that
//    never acknowledge, for `seconds`; meanwhile a real client connects once a second and
//    the time of each connect is printed (median and worst).
//
//   korvel_draxo_open_latency_probe [connects, default 500] [parallel, default 50]
//                                   [flood SYN/s, default 200] [flood seconds, default 30]
//
// Needs root (network namespaces, TUN, raw sockets).

#include "native/draxo/bench/counting_sink.h"
#include "native/draxo/bench/flow_cases.h"
#include "native/draxo/bench/mapped_dialer.h"
#include "native/draxo/bench/rig_dialers.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/support/bench_stats.h"
#include "testing/support/open_files.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sshd = korvel::testing::sshd;
namespace node = korvel::testing::draxo_node;
namespace bench = korvel::core::bench;
using korvel::testing::median;
using korvel::testing::percentile;
using korvel::testing::raiseOpenFiles;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

sockaddr_in address(const char* host, std::uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  ::inet_pton(AF_INET, host, &to.sin_addr);
  return to;
}

bool sendAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool readToEnd(int fd) {
  char buffer[64];
  std::size_t got = 0;
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0) return false;
    if (n == 0) return got > 0;
    got += static_cast<std::size_t>(n);
  }
}

struct Opened {
  std::vector<double> connectMs, answerMs;
  int failed = 0;
};

// `total` connects by `parallel` threads; `makeSocket` makes each socket (inside the rig's
// namespace, or a plain one).
template <typename MakeSocket>
Opened openMany(const MakeSocket& makeSocket, const sockaddr_in& to, int total, int parallel) {
  Opened out;
  std::mutex mu;
  const std::string header = bench::announceHeader(0);
  std::vector<std::thread> threads;
  const int each = (total + parallel - 1) / parallel;
  for (int t = 0; t < parallel; ++t) {
    threads.emplace_back([&] {
      std::vector<double> c, a;
      int failed = 0;
      for (int i = 0; i < each; ++i) {
        const int fd = makeSocket();
        if (fd < 0) {
          ++failed;
          continue;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const auto start = Clock::now();
        const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
        const double connectMs = msSince(start);
        const bool answered = connected && sendAll(fd, header) && readToEnd(fd);
        const double answerMs = msSince(start);
        ::close(fd);
        if (!answered) {
          ++failed;
          continue;
        }
        c.push_back(connectMs);
        a.push_back(answerMs);
      }
      std::lock_guard lock(mu);
      out.connectMs.insert(out.connectMs.end(), c.begin(), c.end());
      out.answerMs.insert(out.answerMs.end(), a.begin(), a.end());
      out.failed += failed;
    });
  }
  for (auto& t : threads) t.join();
  return out;
}

void printOpened(const char* name, const Opened& o) {
  std::size_t over20 = 0;
  for (double v : o.connectMs) over20 += v > 20 ? 1 : 0;
  std::printf("  %-14s connect p50 %7.2f ms  p90 %7.2f ms  max %7.2f ms  (>20 ms: %zu of %zu)   "
              "connect+answer p50 %7.2f ms  p90 %7.2f ms   failed %d\n",
              name, percentile(o.connectMs, 0.5), percentile(o.connectMs, 0.9), percentile(o.connectMs, 1.0), over20,
              o.connectMs.size(), percentile(o.answerMs, 0.5), percentile(o.answerMs, 0.9), o.failed);
}

std::uint16_t checksum(const void* data, std::size_t size, std::uint32_t sum = 0) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i + 1 < size; i += 2) sum += static_cast<std::uint32_t>(p[i] << 8 | p[i + 1]);
  if (size % 2 != 0) sum += static_cast<std::uint32_t>(p[size - 1] << 8);
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

// One bare SYN from `source`:`port` to `to`, over a raw socket (IP_HDRINCL); the kernel
// of the namespace knows no such socket, so the SYN-ACK it gets is answered with a RST by
// nobody: the namespace's routes take it into the TUN only, so the stack's SYN-ACK comes
// back to the namespace's kernel, which resets it. To keep the handshake open, the source
// address is one the namespace does not own (its packets to it go back into the TUN and
// die there).
bool sendSyn(int raw, in_addr source, std::uint16_t port, const sockaddr_in& to, std::uint32_t seq) {
  struct {
    iphdr ip;
    tcphdr tcp;
    std::uint8_t options[4];  // MSS
  } packet{};
  packet.ip.version = 4;
  packet.ip.ihl = 5;
  packet.ip.ttl = 64;
  packet.ip.protocol = IPPROTO_TCP;
  packet.ip.saddr = source.s_addr;
  packet.ip.daddr = to.sin_addr.s_addr;
  packet.ip.tot_len = htons(sizeof packet);
  packet.tcp.source = htons(port);
  packet.tcp.dest = to.sin_port;
  packet.tcp.seq = htonl(seq);
  packet.tcp.doff = (sizeof(tcphdr) + 4) / 4;
  packet.tcp.syn = 1;
  packet.tcp.window = htons(65535);
  packet.options[0] = 2;
  packet.options[1] = 4;
  packet.options[2] = 1460 >> 8;
  packet.options[3] = 1460 & 0xff;
  struct {
    std::uint32_t source, destination;
    std::uint8_t zero, protocol;
    std::uint16_t length;
  } pseudo{packet.ip.saddr, packet.ip.daddr, 0, IPPROTO_TCP, htons(sizeof(tcphdr) + 4)};
  std::uint8_t sum[sizeof pseudo + sizeof(tcphdr) + 4];
  std::memcpy(sum, &pseudo, sizeof pseudo);
  std::memcpy(sum + sizeof pseudo, &packet.tcp, sizeof(tcphdr) + 4);
  packet.tcp.check = htons(checksum(sum, sizeof sum));
  packet.ip.check = htons(checksum(&packet.ip, sizeof packet.ip));
  return ::sendto(raw, &packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
         static_cast<ssize_t>(sizeof packet);
}

void floodProbe(bench::TunRig& rig, std::uint16_t port, int rate, int seconds) {
  const sockaddr_in to = address(bench::kRemoteHost, port);
  auto raw = rig.ns().socket(AF_INET, SOCK_RAW, IPPROTO_RAW);
  if (!raw) {
    std::printf("  flood: no raw socket: %s\n", raw.error().message().c_str());
    return;
  }
  in_addr spoofed{};
  ::inet_pton(AF_INET, "198.51.100.7", &spoofed);
  std::atomic<bool> flooding{true};
  std::atomic<long> sent{0};
  std::thread flood([&] {
    const auto start = Clock::now();
    std::uint32_t n = 0;
    while (flooding.load()) {
      const auto due = start + std::chrono::microseconds(1000000LL * n / rate);
      std::this_thread::sleep_until(due);
      if (sendSyn(*raw, spoofed, static_cast<std::uint16_t>(1024 + n % 60000), to, 0x10000000u + n)) sent.fetch_add(1);
      ++n;
    }
  });
  // Let the flood fill what it can before the first real connect.
  std::this_thread::sleep_for(std::chrono::seconds(std::min(seconds, 15)));
  std::vector<double> connects;
  int failed = 0;
  const auto end = Clock::now() + std::chrono::seconds(std::max(1, seconds - 15));
  const std::string header = bench::announceHeader(0);
  while (Clock::now() < end) {
    auto fd = rig.ns().socket(AF_INET, SOCK_STREAM);
    if (!fd) break;
    const auto start = Clock::now();
    const bool connected = ::connect(*fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    const int why = connected ? 0 : errno;
    const bool ok = connected && sendAll(*fd, header) && readToEnd(*fd);
    const double ms = msSince(start);
    ::close(*fd);
    if (ok) {
      connects.push_back(ms);
    } else {
      ++failed;
      std::printf("  a real connect failed after %.2f ms: %s\n", ms, connected ? "no answer" : std::strerror(why));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  flooding.store(false);
  flood.join();
  ::close(*raw);
  std::printf("  flood %d SYN/s (%ld sent): real connects %zu, failed %d, median %.2f ms, worst %.2f ms\n", rate,
              sent.load(), connects.size(), failed, median(connects), percentile(connects, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
  const int total = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
  const int parallel = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
  const int floodRate = argc > 3 ? std::max(0, std::atoi(argv[3])) : 200;
  const int floodSeconds = argc > 4 ? std::max(0, std::atoi(argv[4])) : 30;
  signal(SIGPIPE, SIG_IGN);
  raiseOpenFiles();

  bench::CountingSink sink;
  if (!sink.ok()) {
    std::fprintf(stderr, "cannot listen on loopback\n");
    return 2;
  }
  sshd::SshdOptions options{.logLevel = "ERROR"};
  std::string whyNot;
  auto peer = node::DraxoNodePeer::start(node::NodeSettings{}, whyNot, options);
  if (!peer) {
    std::fprintf(stderr, "sshd unavailable: %s\n", whyNot.c_str());
    return 2;
  }
  bench::NodeAccess access{.port = peer->sshd().port(), .user = peer->sshd().user(),
                           .seedFile = peer->sshd().clientSeedFile(),
                           .hostKeyFile = peer->sshd().hostKeyFile("ed25519")};
  const bench::RigOptions rigOptions{.mtu = 1500, .threads = 4};
  auto pool = bench::startPoolRig(rigOptions, access, bench::PoolSize{.slots = 4, .channels = 2});
  auto ceiling = bench::startRig(rigOptions, nullptr);
  if (!pool || !ceiling) {
    std::fprintf(stderr, "rig: %s\n", (!pool ? pool.error() : ceiling.error()).message().c_str());
    return 2;
  }
  for (auto* rig : {pool->get(), ceiling->get()}) {
    (void)rig->ns().sysctl("net.ipv4.tcp_tw_reuse", "1");
    (void)bench::newFlowLatencies(*rig, sink.port(), 20);  // warm
  }
  const sockaddr_in tunnelled = address(bench::kRemoteHost, sink.port());
  const sockaddr_in loopback = address("127.0.0.1", sink.port());
  std::printf("%d connects, %d at a time; connect() alone and with an empty announcement and its answer\n", total,
              parallel);
  for (int round = 0; round < 3; ++round) {
    std::printf("round %d\n", round + 1);
    auto inPool = [&] {
      auto fd = (*pool)->ns().socket(AF_INET, SOCK_STREAM);
      return fd ? *fd : -1;
    };
    auto inCeiling = [&] {
      auto fd = (*ceiling)->ns().socket(AF_INET, SOCK_STREAM);
      return fd ? *fd : -1;
    };
    auto plain = [] { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); };
    printOpened("protocol 1", openMany(inPool, tunnelled, total, parallel));
    printOpened("TUN ceiling", openMany(inCeiling, tunnelled, total, parallel));
    printOpened("direct", openMany(plain, loopback, total, parallel));
  }
  if (floodRate > 0 && floodSeconds > 0) {
    std::printf("SYN flood through the protocol 1 tunnel\n");
    floodProbe(**pool, sink.port(), floodRate, floodSeconds);
  }
  return 0;
}
