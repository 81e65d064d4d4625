// What a node's Data frames cost the client while the flow's reader takes nothing: a
// hostile node fills one flow's receive credit (8 MiB) with frames of a given size, and
// the client's resident memory and CPU time are taken before the first frame and once the
// session has counted the last one. Each run is a child process of its own, so that what
// one run's allocator keeps does not show in the next; medians of the runs are printed.
//
// With "stall": a node that stops reading once the flow is open but keeps sending a Data
// frame a second, for ping intervals of 10, 30 and 120 s; the time until the client's
// session fails, and its error (real time, about a quarter of a minute each).
//
//   korvel_draxo_small_frames_probe [rounds, default 3]
//   korvel_draxo_small_frames_probe stall [compare]
//
// "compare" also runs the 10 and 30 s intervals with the ceiling set beyond the node's own
// limit (three intervals), as the client waited before it had a ceiling (two more minutes).
//
// Build the Release configuration; not a test.

#include "lib/runtime/runtime.h"
#include "lib/time/system_clock.h"
#include "native/draxo/core/session/flow.h"
#include "native/draxo/core/session/session.h"
#include "native/draxo/core/wire/frame.h"
#include "native/draxo/core/wire/negotiation.h"
#include "testing/draxo_node/node/stdio_conn.h"
#include "testing/support/bench_stats.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace korvel;
namespace draxo = core::draxo;
using korvel::testing::median;

constexpr std::uint64_t kCredit = 8u << 20;

struct Figures {
  double rssBeforeMiB = -1;
  double rssAfterMiB = -1;
  double cpuSeconds = -1;
};

double residentMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  }
  return -1;
}

double cpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void appendFrame(crypto::Bytes& out, draxo::Type type, std::uint64_t flowId, crypto::ByteView payload) {
  (void)draxo::AppendFrame(out, draxo::Frame{type, 0, flowId, draxo::PayloadBuffer::copyOf(payload)});
}

bool writeFd(int fd, crypto::ByteView bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

bool readFd(int fd, std::uint8_t* into, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::read(fd, into, size);
    if (n <= 0) return false;
    into += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// One frame's type and flow id, its payload skipped.
bool readFrameHead(int fd, draxo::Type& type, std::uint64_t& flowId) {
  std::uint8_t header[draxo::HeaderSize];
  if (!readFd(fd, header, sizeof header)) return false;
  const std::uint32_t length = (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) |
                               (std::uint32_t{header[2]} << 8) | header[3];
  type = static_cast<draxo::Type>(header[4]);
  flowId = 0;
  for (int i = 8; i < 16; ++i) flowId = (flowId << 8) | header[i];
  std::vector<std::uint8_t> payload(length);
  return readFd(fd, payload.data(), payload.size());
}

// The hostile node on its blocking end: the limits exchange, an OpenOK for the flow, then
// the prepared frames in one go; afterwards it reads (and drops) what the client sends.
void hostileNode(int fd, const crypto::Bytes* flood, std::uint64_t* flowOut) {
  draxo::Type type{};
  std::uint64_t flowId = 0;
  if (!readFrameHead(fd, type, flowId)) return;  // Hello
  draxo::Limits selection = draxo::DefaultLimits();
  selection.RequiredFeatures.clear();
  selection.SessionID = "00112233445566778899aabbccddeeff";
  selection.ConnectionWindow = kCredit;
  selection.StreamWindow = kCredit;
  selection.MaxStreamWindow = kCredit;
  const std::string document = selection.marshalJSON();
  crypto::Bytes out;
  appendFrame(out, draxo::Type::Settings, 0, crypto::asBytes(document));
  if (!writeFd(fd, out)) return;
  if (!readFrameHead(fd, type, flowId)) return;  // Ready
  do {
    if (!readFrameHead(fd, type, flowId)) return;
  } while (type != draxo::Type::OpenTCP);
  *flowOut = flowId;
  out.clear();
  const crypto::Bytes bound = {0x01, 0x01, 0x02, 0x03, 0x04, 0x00, 0x16};
  appendFrame(out, draxo::Type::OpenOK, flowId, bound);
  if (!writeFd(fd, out)) return;
  // The flood names flow 1; the client numbers its first flow 1 as well.
  if (!writeFd(fd, *flood)) return;
  while (readFrameHead(fd, type, flowId)) {
  }
}

asio::awaitable<runtime::Result<std::shared_ptr<draxo::Session>>> sessionOver(
    runtime::Runtime& rt, std::shared_ptr<runtime::Conn> carrier, time::Duration ceiling = draxo::kWriteStallCeiling) {
  // The offer lets the node give one flow the whole connection window.
  draxo::Options options;
  options.Limits = draxo::DefaultLimits();
  options.Limits.StreamWindow = kCredit;
  options.WriteStallCeiling = ceiling;
  co_return co_await draxo::newSession(rt, runtime::CancelToken::background(), std::move(carrier), std::move(options));
}

asio::awaitable<runtime::Result<std::shared_ptr<draxo::Flow>>> openFlow(std::shared_ptr<draxo::Session> s) {
  co_return co_await s->DialContext(runtime::CancelToken::background(), "tcp", "10.0.0.1:80");
}

// The stalling node: the limits exchange with the given ping interval, an OpenOK, then
// no more reading; a one-byte Data frame a second until `stop` is set or the client goes.
void stallingNode(int fd, std::uint32_t idlePingMs, const std::atomic<bool>* stop) {
  draxo::Type type{};
  std::uint64_t flowId = 0;
  if (!readFrameHead(fd, type, flowId)) return;  // Hello
  draxo::Limits selection = draxo::DefaultLimits();
  selection.RequiredFeatures.clear();
  selection.SessionID = "00112233445566778899aabbccddeeff";
  selection.IdlePingMS = idlePingMs;
  const std::string document = selection.marshalJSON();
  crypto::Bytes out;
  appendFrame(out, draxo::Type::Settings, 0, crypto::asBytes(document));
  if (!writeFd(fd, out)) return;
  if (!readFrameHead(fd, type, flowId)) return;  // Ready
  do {
    if (!readFrameHead(fd, type, flowId)) return;
  } while (type != draxo::Type::OpenTCP);
  out.clear();
  const crypto::Bytes bound = {0x01, 0x01, 0x02, 0x03, 0x04, 0x00, 0x16};
  appendFrame(out, draxo::Type::OpenOK, flowId, bound);
  if (!writeFd(fd, out)) return;
  const crypto::Bytes one = {0x5a};
  while (!stop->load()) {
    out.clear();
    appendFrame(out, draxo::Type::Data, flowId, one);
    if (!writeFd(fd, out)) return;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

asio::awaitable<void> writeUntilError(std::shared_ptr<draxo::Flow> flow) {
  const std::vector<std::byte> piece(64 * 1024, std::byte{'u'});
  for (;;) {
    if ((co_await flow->write(piece)).error) co_return;
  }
}

// Seconds from the node's last read until the session failed, and the error.
std::pair<double, std::string> stallOnce(std::uint32_t idlePingMs, time::Duration ceiling) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return {-1, "socketpair"};
  std::atomic<bool> stop{false};
  std::thread node(stallingNode, ends[1], idlePingMs, &stop);
  std::pair<double, std::string> result{-1, "no session"};
  {
    runtime::Runtime rt(time::SystemClock::instance(), runtime::Runtime::Options{.threads = 1});
    auto carrier = testing::draxo_node::makeStdioConn(rt, ends[0], ::dup(ends[0]));
    auto session = runtime::runBlocking(rt, sessionOver(rt, carrier, ceiling));
    if (session) {
      auto flow = runtime::runBlocking(rt, openFlow(*session));
      if (flow) {
        const auto began = std::chrono::steady_clock::now();
        rt.spawn(writeUntilError(*flow));
        while (!(*session)->Err() && std::chrono::steady_clock::now() - began < std::chrono::seconds(400)) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        result = {std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(),
                  (*session)->Err().message()};
      }
      (*session)->Close();
    }
    carrier->close();
  }
  stop = true;
  ::shutdown(ends[1], SHUT_RDWR);
  node.join();
  ::close(ends[1]);
  return result;
}

Figures runOnce(std::size_t frameSize) {
  Figures figures;
  const std::size_t frames = kCredit / (draxo::HeaderSize + frameSize);
  crypto::Bytes flood;
  flood.reserve(frames * (draxo::HeaderSize + frameSize));
  const crypto::Bytes payload(frameSize, 0x5a);
  for (std::size_t i = 0; i < frames; ++i) appendFrame(flood, draxo::Type::Data, 1, payload);
  const std::uint64_t expected = frames * (draxo::HeaderSize + frameSize);

  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return figures;
  std::uint64_t flowId = 0;
  std::thread node(hostileNode, ends[1], &flood, &flowId);
  {
    runtime::Runtime rt(time::SystemClock::instance(), runtime::Runtime::Options{.threads = 1});
    auto carrier = testing::draxo_node::makeStdioConn(rt, ends[0], ::dup(ends[0]));
    auto session = runtime::runBlocking(rt, sessionOver(rt, carrier));
    if (!session) std::fprintf(stderr, "no session: %s\n", session.error().message().c_str());
    if (session) {
      figures.rssBeforeMiB = residentMiB();
      const double cpuBefore = cpuSeconds();
      auto flow = runtime::runBlocking(rt, openFlow(*session));
      if (flow) {
        while ((*session)->Stats().Received < expected && !(*session)->Err()) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if ((*session)->Stats().Received >= expected) {
          figures.cpuSeconds = cpuSeconds() - cpuBefore;
          figures.rssAfterMiB = residentMiB();
        }
        (*flow)->close();
      }
      (*session)->Close();
    }
    carrier->close();
  }
  ::shutdown(ends[1], SHUT_RDWR);
  node.join();
  ::close(ends[1]);
  return figures;
}

Figures inChild(std::size_t frameSize) {
  int pipe[2];
  Figures figures;
  if (::pipe(pipe) != 0) return figures;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    const Figures measured = runOnce(frameSize);
    (void)!::write(pipe[1], &measured, sizeof measured);
    ::_exit(0);
  }
  ::close(pipe[1]);
  if (child > 0) {
    if (::read(pipe[0], &figures, sizeof figures) != static_cast<ssize_t>(sizeof figures)) figures = Figures{};
    ::waitpid(child, nullptr, 0);
  }
  ::close(pipe[0]);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  if (argc > 1 && std::string(argv[1]) == "stall") {
    std::printf("a node that stops reading and keeps sending; the client's session ends after\n");
    for (const std::uint32_t idlePingMs : {10000u, 30000u, 120000u}) {
      const auto [seconds, error] = stallOnce(idlePingMs, draxo::kWriteStallCeiling);
      std::printf("idle_ping_ms %6u: %6.1f s  %s\n", idlePingMs, seconds, error.c_str());
    }
    // For comparison: a ceiling beyond the node's own limit leaves that limit alone.
    if (argc > 2 && std::string(argv[2]) == "compare") {
      std::printf("with the node's limit alone (ceiling set beyond it)\n");
      for (const std::uint32_t idlePingMs : {10000u, 30000u}) {
        const auto [seconds, error] = stallOnce(idlePingMs, std::chrono::hours(1));
        std::printf("idle_ping_ms %6u: %6.1f s  %s\n", idlePingMs, seconds, error.c_str());
      }
    }
    return 0;
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::printf("one flow's 8 MiB receive credit filled by the node, the reader taking nothing (medians of %d)\n",
              rounds);
  std::printf("%-12s %10s %14s %14s %10s\n", "frame bytes", "frames", "RSS before MiB", "RSS after MiB", "CPU s");
  for (const std::size_t size : {std::size_t{1}, std::size_t{100}, std::size_t{16384}}) {
    std::vector<double> before, after, cpu;
    for (int r = 0; r < rounds; ++r) {
      const Figures f = inChild(size);
      before.push_back(f.rssBeforeMiB);
      after.push_back(f.rssAfterMiB);
      cpu.push_back(f.cpuSeconds);
    }
    std::printf("%-12zu %10zu %14.1f %14.1f %10.2f\n", size, static_cast<std::size_t>(kCredit / (draxo::HeaderSize + size)),
                median(before), median(after), median(cpu));
  }
  return 0;
}
