// What a node's data frames cost the client while the flow's reader takes nothing: a
// hostile node sends one flow 8 MiB of frames of a given size, and the client's resident
// memory and CPU time are taken before the first frame and once the client has counted the
// last one, or once it gave up at its frame cost ceiling (then the outcome column says
// after how many frames and how long). Protocol 1: Data frames within the flow's receive
// credit, up to the session's end. Protocol 2: chunks of one stream over one carrier, up
// to the loss of that carrier. Each run is a child process of its own, so that what one
// run's allocator keeps does not show in the next; medians of the runs are printed.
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
#include "native/draxo/core/draxo2/control/ctrl_msg.h"
#include "native/draxo/core/draxo2/handshake/client_handshake.h"
#include "native/draxo/core/draxo2/handshake/hello.h"
#include "native/draxo/core/draxo2/session/session2.h"
#include "native/draxo/core/draxo2/wire/frame2.h"
#include "native/draxo/core/session/flow.h"
#include "native/draxo/core/session/session.h"
#include "native/draxo/core/wire/frame.h"
#include "native/draxo/core/wire/negotiation.h"
#include "testing/draxo_node/node/node_settings.h"
#include "testing/draxo_node/node/stdio_conn.h"
#include "testing/draxo_node/node2/node_handshake2.h"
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
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace korvel;
namespace draxo = core::draxo;
namespace draxo2 = core::draxo2;
using korvel::testing::median;

constexpr std::uint64_t kCredit = 8u << 20;

struct Figures {
  double rssBeforeMiB = -1;
  double rssAfterMiB = -1;
  double cpuSeconds = -1;
  // When the client gave up at its frame cost ceiling: the frames it had counted and the
  // milliseconds since the flood began; -1 when it took every frame.
  double closedAfterFrames = -1;
  double closedAfterMs = -1;
};

double millisecondsSince(std::chrono::steady_clock::time_point began) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
}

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
        const auto began = std::chrono::steady_clock::now();
        while ((*session)->Stats().Received < expected && !(*session)->Err()) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const runtime::Error ended = (*session)->Err();
        const bool atCeiling = ended && ended.message().find("frame cost ceiling") != std::string::npos;
        if ((*session)->Stats().Received >= expected || atCeiling) {
          figures.cpuSeconds = cpuSeconds() - cpuBefore;
          figures.rssAfterMiB = residentMiB();
        }
        if (atCeiling) {
          figures.closedAfterFrames = static_cast<double>((*session)->Health().FramesReceived);
          figures.closedAfterMs = millisecondsSince(began);
        } else if (ended) {
          std::fprintf(stderr, "session ended: %s\n", ended.message().c_str());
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

// ---- Protocol 2 ----

constexpr const char* kSessionHex = "00112233445566778899aabbccddeeff";
constexpr draxo2::sessionID kSessionID = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                          0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

// One frame of protocol 2 read whole from the blocking end.
bool readFrame2(int fd, draxo2::frameType& type, crypto::Bytes& body) {
  std::uint8_t header[draxo2::headerSize];
  if (!readFd(fd, header, sizeof header)) return false;
  const std::uint32_t length = (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) |
                               (std::uint32_t{header[2]} << 8) | header[3];
  if (length > draxo2::maxFrameBody) return false;
  type = static_cast<draxo2::frameType>(header[4]);
  body.assign(length, 0);
  return readFd(fd, body.data(), body.size());
}

void appendCtrlChunk(crypto::Bytes& out, std::uint32_t seq, draxo2::ctrlType t, std::uint32_t flow,
                     crypto::ByteView payload) {
  draxo2::ctrlMsg m;
  m.t = t;
  m.flow = flow;
  m.payload.assign(payload.begin(), payload.end());
  crypto::Bytes message;
  draxo2::appendCtrl(message, m);
  draxo2::append3(out, draxo2::frameType::fChunk, 0, seq, 1, message);
}

// The hostile protocol 2 node on its blocking end: the handshake, the grant once the client
// has announced itself, an OpenOK for the first flow it opens, then `chunks` (the chunks
// of that flow, which is stream 1) in one go; afterwards it reads (and drops) what comes.
void hostileNode2(int fd, const crypto::Bytes* chunks) {
  draxo2::frameType type{};
  crypto::Bytes body;
  if (!readFrame2(fd, type, body) || type != draxo2::frameType::fHello) return;
  auto h = testing::draxo_node::readHello(body);
  if (!h) return;
  const std::string settings = testing::draxo_node::settingsJSON(testing::draxo_node::chooseSettings(*h, {}));
  crypto::Bytes out;
  draxo2::appendFrame(out, draxo2::frameType::fSettings, crypto::asBytes(settings));
  if (!writeFd(fd, out)) return;
  if (!readFrame2(fd, type, body) || type != draxo2::frameType::fReady) return;
  // The client's control messages, from the chunks of stream 0 in the order they come.
  crypto::Bytes ctrl;
  std::uint32_t ctrlSeq = 0;
  bool flooded = false;
  while (readFrame2(fd, type, body)) {
    if (flooded || type != draxo2::frameType::fChunk || draxo2::u32(body, 0) != 0) continue;
    ctrl.insert(ctrl.end(), body.begin() + draxo2::chunkFields, body.end());
    while (ctrl.size() >= draxo2::ctrlHeader) {
      const std::size_t n = (std::size_t{ctrl[2]} << 8) | ctrl[3];
      if (ctrl.size() < draxo2::ctrlHeader + n) break;
      const auto t = static_cast<draxo2::ctrlType>(ctrl[0]);
      const std::uint32_t flow = draxo2::u32(ctrl, 4);
      ctrl.erase(ctrl.begin(), ctrl.begin() + static_cast<std::ptrdiff_t>(draxo2::ctrlHeader + n));
      out.clear();
      if (t == draxo2::ctrlType::cSession) {
        const std::string grant = R"({"policy_generation":1,"lease_seconds":3600})";
        appendCtrlChunk(out, ctrlSeq++, draxo2::ctrlType::cAuthorized, 0, crypto::asBytes(grant));
        if (!writeFd(fd, out)) return;
      } else if (t == draxo2::ctrlType::cOpenTCP && !flooded) {
        draxo::Endpoint bound;
        bound.Host = "10.0.0.1";
        bound.Port = 40000;
        const auto binary = bound.MarshalBinary();
        if (!binary) return;
        appendCtrlChunk(out, ctrlSeq++, draxo2::ctrlType::cOpenOK, flow, *binary);
        if (!writeFd(fd, out)) return;
        // The flood names stream 1; the client numbers its first flow 1 as well.
        if (!writeFd(fd, *chunks)) return;
        flooded = true;
      }
    }
  }
}

draxo2::hello floodHello() {
  draxo2::hello h;
  h.Protocol = "korvel-draxo";
  h.Major = 2;
  h.SessionID = kSessionHex;
  h.Generation = 1;
  h.Features = std::vector<std::string>{"m4", "resume"};
  h.MaxChunk = 16384;
  h.MaxDatagram = 1350;
  h.StreamWindow = static_cast<std::uint32_t>(kCredit);
  h.ConnectionWindow = static_cast<std::uint32_t>(kCredit);
  h.MaxFlows = 1024;
  return h;
}

// The frames the client counted before it dropped the carrier, from its log line.
struct CarrierLog {
  std::mutex mu;
  double closedAfterFrames = -1;
  std::string lost;
  void line(const std::string& text) {
    if (text.find(" lost ") != std::string::npos) {
      std::lock_guard lock(mu);
      lost = text;
    }
    const std::string mark = " closed after ";
    const auto at = text.find(mark);
    if (at == std::string::npos || text.find("frame cost ceiling") == std::string::npos) return;
    std::lock_guard lock(mu);
    closedAfterFrames = std::strtod(text.c_str() + at + mark.size(), nullptr);
  }
};

Figures runOnce2(std::size_t frameSize) {
  Figures figures;
  const std::size_t frameBytes = draxo2::headerSize + draxo2::chunkFields + frameSize;
  const std::size_t frames = kCredit / frameBytes;
  crypto::Bytes flood;
  flood.reserve(frames * frameBytes);
  const crypto::Bytes payload(frameSize, 0x5a);
  for (std::size_t i = 0; i < frames; ++i) {
    draxo2::append3(flood, draxo2::frameType::fChunk, 1, static_cast<std::uint32_t>(i), 1, payload);
  }

  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return figures;
  std::thread node(hostileNode2, ends[1], &flood);
  auto log = std::make_shared<CarrierLog>();
  {
    runtime::Runtime rt(time::SystemClock::instance(), runtime::Runtime::Options{.threads = 1});
    auto carrier = testing::draxo_node::makeStdioConn(rt, ends[0], ::dup(ends[0]));
    auto settings = runtime::runBlocking(rt, draxo2::clientHandshake(*carrier, floodHello()));
    if (!settings) std::fprintf(stderr, "no handshake: %s\n", settings.error().message().c_str());
    if (settings) {
      draxo2::Config cfg;
      cfg.Logf = [log](const std::string& line) { log->line(line); };
      auto session = draxo2::Session::newSession(rt, runtime::CancelToken::background(), kSessionID, 1,
                                                 settings->limits(0), cfg);
      auto joined = session->addCarrierRole(carrier, "c1", false);
      runtime::Error started = joined ? runtime::runBlocking(rt, session->start(runtime::CancelToken::background(), 1))
                                      : joined.error();
      if (started) std::fprintf(stderr, "no session: %s\n", started.message().c_str());
      figures.rssBeforeMiB = residentMiB();
      const double cpuBefore = cpuSeconds();
      // Before the open: the flood follows the node's answer to it at once.
      const std::uint64_t expected = draxo2::sessionStats::get(session->stats.bytesIn) + frames * frameBytes;
      auto flow = started ? runtime::Result<std::shared_ptr<runtime::Conn>>(started)
                          : runtime::runBlocking(rt, session->DialContext(runtime::CancelToken::background(), "tcp",
                                                                          "10.0.0.1:80"));
      if (!started && !flow) std::fprintf(stderr, "no flow: %s\n", flow.error().message().c_str());
      if (flow) {
        const auto began = std::chrono::steady_clock::now();
        while (draxo2::sessionStats::get(session->stats.bytesIn) < expected && session->CarrierCount() > 0 &&
               millisecondsSince(began) < 60000) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        figures.cpuSeconds = cpuSeconds() - cpuBefore;
        figures.rssAfterMiB = residentMiB();
        {
          std::lock_guard lock(log->mu);
          figures.closedAfterFrames = log->closedAfterFrames;
        }
        if (figures.closedAfterFrames >= 0) {
          figures.closedAfterMs = millisecondsSince(began);
        } else if (draxo2::sessionStats::get(session->stats.bytesIn) < expected) {
          std::fprintf(stderr, "carrier lost after %llu of %llu bytes: %s\n",
                       static_cast<unsigned long long>(draxo2::sessionStats::get(session->stats.bytesIn)),
                       static_cast<unsigned long long>(expected), log->lost.c_str());
          figures = Figures{};  // neither all of it nor the ceiling: no figure
        }
        (*flow)->close();
      }
      (void)runtime::runBlocking(rt, session->Close());
    }
    carrier->close();
  }
  ::shutdown(ends[1], SHUT_RDWR);
  node.join();
  ::close(ends[1]);
  return figures;
}

template <class Run>
Figures inChild(Run run, std::size_t frameSize) {
  int pipe[2];
  Figures figures;
  if (::pipe(pipe) != 0) return figures;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    const Figures measured = run(frameSize);
    (void)!::write(pipe[1], &measured, sizeof measured);
    ::_exit(0);
  }
  ::close(pipe[1]);
  if (child > 0) {
    if (::read(pipe[0], &figures, sizeof figures) != static_cast<ssize_t>(sizeof figures)) figures = Figures{};
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "run ended with status %d\n", status);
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
  std::printf("one flow's 8 MiB sent by the node in frames of one size, the reader taking nothing (medians of %d)\n",
              rounds);
  std::printf("%-9s %-12s %10s %14s %14s %10s  %s\n", "protocol", "frame bytes", "frames", "RSS before MiB",
              "RSS after MiB", "CPU s", "outcome");
  struct Protocol {
    const char* name;
    Figures (*run)(std::size_t);
    std::size_t frameBytes;  // header and fields of a frame of no data
  };
  const Protocol protocols[] = {{"1", runOnce, draxo::HeaderSize},
                                {"2", runOnce2, draxo2::headerSize + draxo2::chunkFields}};
  for (const Protocol& protocol : protocols) {
    for (const std::size_t size : {std::size_t{1}, std::size_t{100}, std::size_t{16384}}) {
      std::vector<double> before, after, cpu, closedFrames, closedMs;
      for (int r = 0; r < rounds; ++r) {
        const Figures f = inChild(protocol.run, size);
        before.push_back(f.rssBeforeMiB);
        after.push_back(f.rssAfterMiB);
        cpu.push_back(f.cpuSeconds);
        closedFrames.push_back(f.closedAfterFrames);
        closedMs.push_back(f.closedAfterMs);
      }
      char outcome[96];
      if (median(closedFrames) >= 0) {
        std::snprintf(outcome, sizeof outcome, "closed after %.0f frames in %.0f ms", median(closedFrames),
                      median(closedMs));
      } else if (median(cpu) >= 0) {
        std::snprintf(outcome, sizeof outcome, "all taken");
      } else {
        std::snprintf(outcome, sizeof outcome, "no figure (see the errors above)");
      }
      std::printf("%-9s %-12zu %10zu %14.1f %14.1f %10.2f  %s\n", protocol.name, size,
                  static_cast<std::size_t>(kCredit / (protocol.frameBytes + size)), median(before), median(after),
                  median(cpu), outcome);
    }
  }
  return 0;
}
