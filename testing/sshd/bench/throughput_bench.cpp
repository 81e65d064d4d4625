// CPU-seconds per GB and throughput of lib/ssh's client against OpenSSH's `ssh`, each
// moving the same bytes over loopback into the same test sshd (the dispatcher's "sink",
// which counts what arrives), for aes128-gcm and chacha20-poly1305.
//
//   korvel_sshd_throughput_bench [MiB per run, default 1024] [ssh path, default /usr/bin/ssh]
//
// lib/ssh's CPU is this process's (every thread, from dial to the sink's answer); ssh's is
// the child's, from wait4(), feeding done by this process. sshd's CPU counts in neither.
// ssh's standard error is dropped: at DEBUG3 sshd sends its session log lines there.

#include "lib/runtime/runtime.h"
#include "lib/runtime/tcp_dialer.h"
#include "lib/ssh/client.h"
#include "lib/time/system_clock.h"
#include "testing/sshd/process.h"
#include "testing/sshd/sshd_peer.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace sshd = korvel::testing::sshd;
namespace runtime = korvel::runtime;
namespace ssh = korvel::ssh;

namespace {

constexpr std::size_t kChunk = 256 * 1024;

double cpuSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double selfCpu() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return cpuSeconds(usage);
}

struct Figures {
  double cpu = 0;
  double wall = 0;
  bool ok = false;
};

// Dials, sends `total` bytes to the sink and reads its count; answers the count (0 on a failure).
asio::awaitable<std::uint64_t> sendThroughLibSsh(runtime::Runtime* rt, std::string address, ssh::ClientSettings settings,
                                                 std::uint64_t total) {
  runtime::TcpDialer dialer(*rt);
  auto conn = co_await dialer.dial(runtime::CancelToken{}, address);
  if (!conn) {
    std::fprintf(stderr, "dial tcp: %s\n", conn.error().message().c_str());
    co_return 0;
  }
  auto dialled = co_await ssh::Client::dial(*rt, *conn, std::move(settings));
  if (!dialled.client) {
    std::fprintf(stderr, "dial ssh: %s\n", dialled.error.message().c_str());
    co_return 0;
  }
  auto channel = co_await dialled.client->openExec("sink");
  if (!channel) {
    std::fprintf(stderr, "exec: %s\n", channel.error().message().c_str());
    co_return 0;
  }
  std::vector<std::byte> chunk(kChunk, std::byte{0x5a});
  for (std::uint64_t sent = 0; sent < total;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, total - sent));
    auto written = co_await (*channel)->write(std::span(chunk).first(n));
    if (!written.ok()) {
      std::fprintf(stderr, "write: %s\n", written.error.message().c_str());
      co_return 0;
    }
    sent += n;
  }
  (*channel)->closeWrite();
  std::string answer;
  std::vector<std::byte> buffer(4096);
  for (;;) {
    auto got = co_await (*channel)->read(buffer);
    answer.append(reinterpret_cast<const char*>(buffer.data()), got.bytes);
    if (!got.ok()) break;
  }
  dialled.client->abort();
  co_return std::strtoull(answer.c_str(), nullptr, 10);
}

Figures runLibSsh(runtime::Runtime& rt, const sshd::SshdPeer& peer, const std::string& cipher, std::uint64_t total) {
  auto settings = peer.clientSettings();
  settings.algorithms.ciphers = {cipher};
  const double cpu0 = selfCpu();
  const auto t0 = std::chrono::steady_clock::now();
  const auto received = runtime::runBlocking(rt, sendThroughLibSsh(&rt, peer.address(), settings, total));
  Figures f;
  f.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  f.cpu = selfCpu() - cpu0;
  f.ok = received == total;
  if (!f.ok) std::fprintf(stderr, "lib/ssh: sink got %llu of %llu bytes\n", (unsigned long long)received, (unsigned long long)total);
  return f;
}

Figures runOpenSsh(const std::string& sshPath, const sshd::SshdPeer& peer, const std::string& cipher, std::uint64_t total) {
  Figures f;
  int input[2];
  if (pipe(input) != 0) return f;
  char outName[] = "/tmp/korvel-bench-XXXXXX";
  const int outFd = mkstemp(outName);
  const std::vector<std::string> argv = {sshPath, "-F", "/dev/null", "-T", "-i", peer.clientKeyFile(),
                                         "-p", std::to_string(peer.port()),
                                         "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no",
                                         "-o", "UserKnownHostsFile=/dev/null", "-o", "LogLevel=ERROR",
                                         "-o", "Ciphers=" + cipher, "-o", "HostKeyAlgorithms=ssh-ed25519",
                                         "-o", "KexAlgorithms=curve25519-sha256",
                                         "-l", peer.user(), "127.0.0.1", "sink"};
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = sshd::spawnProcess(argv, sshd::ChildStreams{.input = input[0], .output = outFd, .errorFile = "/dev/null"});
  close(input[0]);
  if (pid < 0) {
    close(input[1]);
    return f;
  }
  std::vector<char> chunk(kChunk, 0x5a);
  for (std::uint64_t sent = 0; sent < total;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, total - sent));
    const ssize_t w = write(input[1], chunk.data(), n);
    if (w <= 0) break;
    sent += static_cast<std::uint64_t>(w);
  }
  close(input[1]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  f.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  f.cpu = cpuSeconds(usage);
  char answer[64] = {};
  pread(outFd, answer, sizeof answer - 1, 0);
  close(outFd);
  unlink(outName);
  f.ok = std::strtoull(answer, nullptr, 10) == total;
  if (!f.ok) std::fprintf(stderr, "ssh: sink answered \"%s\" (status %d)\n", answer, status);
  return f;
}

void print(const char* who, const std::string& cipher, const Figures& f, std::uint64_t total) {
  const double gb = static_cast<double>(total) / 1e9;
  std::printf("%-8s %-32s %s cpu %.3f s/GB  throughput %.0f MB/s  (cpu %.2f s, wall %.2f s)\n", who, cipher.c_str(),
              f.ok ? "ok  " : "FAIL", f.cpu / gb, gb * 1000 / f.wall, f.cpu, f.wall);
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  const std::string sshPath = argc > 2 ? argv[2] : "/usr/bin/ssh";
  const std::uint64_t total = mib << 20;
  std::string whyNot;
  auto peer = sshd::SshdPeer::start({}, whyNot);
  if (!peer) {
    std::fprintf(stderr, "sshd unavailable: %s\n", whyNot.c_str());
    return 2;
  }
  runtime::Runtime rt(korvel::time::SystemClock::instance(), runtime::Runtime::Options{.threads = 4});
  std::printf("%llu MiB per run over loopback into sshd\n", (unsigned long long)mib);
  bool ok = true;
  for (const std::string cipher : {"aes128-gcm@openssh.com", "chacha20-poly1305@openssh.com"}) {
    const auto ours = runLibSsh(rt, *peer, cipher, total);
    print("lib/ssh", cipher, ours, total);
    const auto theirs = runOpenSsh(sshPath, *peer, cipher, total);
    print("ssh", cipher, theirs, total);
    ok = ok && ours.ok && theirs.ok;
  }
  return ok ? 0 : 1;
}
