// The tunnel's client of the bulk benchmark, used the way the benchmark uses `ssh -W`: its
// standard input goes into one TCP connection that an application inside the TUN
// namespace opens to the destination; the tunnel carries it through protocol 1 to the test
// node behind sshd ("p1"), or straight to loopback through a plain socket dialer
// ("ceiling"). The connection announces the BYTES it will carry (counting_sink.h), since a
// protocol 1 flow does not pass the application's half-close on; the destination's count
// goes to standard output.
//
// A download ("p1-down", "ceiling-down") asks the destination for BYTES instead and reads
// them until the destination closes; standard input is not read, and the client checks the
// count itself (nothing goes to standard output, for the runner's count of 0 input bytes).
//
//   korvel_draxo_tun_bench_client p1[-down] BYTES SINK_PORT MTU THREADS SSHD_PORT USER SEED_FILE HOST_KEY_FILE
//   korvel_draxo_tun_bench_client ceiling[-down] BYTES SINK_PORT MTU THREADS
//
// Exits 0 once the destination answered (or every byte asked for came), 1 on any failure
// (the reason on standard error).

#include "native/draxo/bench/counting_sink.h"
#include "native/draxo/bench/mapped_dialer.h"
#include "native/draxo/bench/rig_dialers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace bench = korvel::core::bench;

namespace {

int fail(const std::string& what) {
  std::fprintf(stderr, "korvel_draxo_tun_bench_client: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::uint64_t announced = 0;
  if (args.size() > 1) {
    announced = std::strtoull(args[1].c_str(), nullptr, 10);
    args.erase(args.begin() + 1);
  }
  constexpr std::string_view kDown = "-down";
  const bool down = !args.empty() && args[0].size() > kDown.size() && args[0].ends_with(kDown);
  if (down) args[0].resize(args[0].size() - kDown.size());
  const bool p1 = !args.empty() && args[0] == "p1";
  if (!(args.size() == 4 && args[0] == "ceiling") && !(p1 && args.size() == 8)) {
    std::fprintf(stderr,
                 "usage: %s p1[-down] BYTES SINK_PORT MTU THREADS SSHD_PORT USER SEED_FILE HOST_KEY_FILE\n"
                 "       %s ceiling[-down] BYTES SINK_PORT MTU THREADS\n",
                 argv[0], argv[0]);
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  const auto sinkPort = static_cast<std::uint16_t>(std::atoi(args[1].c_str()));
  bench::RigOptions options;
  options.mtu = static_cast<std::size_t>(std::atoi(args[2].c_str()));
  options.threads = static_cast<std::size_t>(std::max(1, std::atoi(args[3].c_str())));
  bench::NodeAccess node;
  if (p1) {
    node.port = static_cast<std::uint16_t>(std::atoi(args[4].c_str()));
    node.user = args[5];
    node.seedFile = args[6];
    node.hostKeyFile = args[7];
  }
  auto rig = bench::startRig(options, p1 ? &node : nullptr);
  if (!rig) return fail("rig: " + rig.error().message());

  auto fd = (*rig)->ns().socket(AF_INET, SOCK_STREAM);
  if (!fd) return fail("socket: " + fd.error().message());
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(sinkPort);
  ::inet_pton(AF_INET, bench::kRemoteHost, &to.sin_addr);
  if (::connect(*fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) return fail("connect through the tunnel");
  const std::string header = down ? bench::sourceHeader(announced) : bench::announceHeader(announced);
  if (::send(*fd, header.data(), header.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(header.size()))
    return fail("send through the tunnel");
  std::vector<char> buffer(256 * 1024);
  if (down) {
    std::uint64_t received = 0;
    for (;;) {
      const ssize_t n = ::recv(*fd, buffer.data(), buffer.size(), 0);
      if (n < 0) return fail("read the download");
      if (n == 0) break;
      received += static_cast<std::uint64_t>(n);
    }
    ::close(*fd);
    if (received != announced) {
      return fail("downloaded " + std::to_string(received) + " of " + std::to_string(announced) + " bytes");
    }
    const std::string pumpError = (*rig)->pumpError();
    if (!pumpError.empty()) return fail("pump: " + pumpError);
    std::_Exit(0);
  }
  for (;;) {
    const ssize_t n = ::read(0, buffer.data(), buffer.size());
    if (n < 0) return fail("read input");
    if (n == 0) break;
    for (ssize_t off = 0; off < n;) {
      const ssize_t w = ::send(*fd, buffer.data() + off, static_cast<std::size_t>(n - off), MSG_NOSIGNAL);
      if (w <= 0) return fail("send through the tunnel");
      off += w;
    }
  }
  std::string answer;
  for (;;) {
    const ssize_t n = ::recv(*fd, buffer.data(), buffer.size(), 0);
    if (n < 0) return fail("read the count");
    if (n == 0) break;
    answer.append(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(*fd);
  const std::string pumpError = (*rig)->pumpError();
  if (!pumpError.empty()) return fail("pump: " + pumpError);
  std::printf("%s", answer.c_str());
  std::fflush(stdout);
  // The rig goes down with the process; its teardown is no part of the figures.
  std::_Exit(0);
}
