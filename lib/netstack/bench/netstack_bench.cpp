// Figures of the userspace stack, side by side. Every payload is made once, before any
// clock starts, and what arrives lands in a buffer made (and touched) before as well; it
// is checked against the payload after the clock stops.
//
// Rounds (three unless KORVEL_BENCH_ROUNDS says otherwise; KORVEL_BENCH_BULK_MIB sets the
// bulk transfers' size, 256 MiB by default), each running these rows back
// to back, so that a change of the machine's load moves a row and its reference together:
//  - bulk/mtu:M/ceiling: the kernel's TCP between two namespaces, each with a TUN device,
//    joined by a copy loop (a thread per direction, one read and one write per packet):
//    the same TUN path as the stack's, with nothing but a copy between the devices;
//  - bulk/mtu:M/upload and /download: the namespace's kernel against the stack through
//    one TUN device and the test bridge, each way;
//  - fetch/loss:L/kernel and /stack: 100 parallel fetches of 1 MiB (connect, request,
//    read to the close), served by the second namespace's kernel over the two-TUN path or
//    by the stack, with the loss L injected in-process on both directions of the path.
// Then, once: two stacks joined by an in-memory link (no TUN, no kernel), and new
// connections per second through TUN. After all rows a summary prints the medians of the
// rounds and the rows' ratios to their references.
//
// Packets per second count the packets crossing the TUN devices (or the link); CPU
// seconds are the whole process's (user and system, the kernel's work on our syscalls
// included) per gigabyte of payload. Run as root (namespaces and TUN devices).

#include "lib/netstack/bench/kernel_side.h"
#include "lib/netstack/bench/stack_services.h"
#include "lib/netstack/bench/summary_reporter.h"
#include "lib/netstack/e2e/e2e_fixture.h"
#include "lib/netstack/tcp/stack_tcp_host.h"
#include "lib/netstack/tcp/tcp_stream_conn.h"
#include "lib/time/system_clock.h"
#include "testing/netns/kernel_tcp_counters.h"
#include "testing/netns/tun_namespace_pair.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <future>

#include <sys/resource.h>

namespace korvel::netstack::bench {
namespace {

using namespace e2e;
using testing::netns::TunNamespacePair;

double cpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Measure {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double cpu = cpuSeconds();
  double wallSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  }
  double cpuUsed() const { return cpuSeconds() - cpu; }
};

void report(benchmark::State& state, const Measure& m, double bytes, double packets) {
  const double wall = m.wallSeconds();
  const double cpu = m.cpuUsed();
  state.SetIterationTime(wall);
  state.counters["MB_per_s"] = bytes / 1e6 / wall;
  state.counters["pkts_per_s"] = packets / wall;
  state.counters["cpu_s_per_GB"] = bytes > 0 ? cpu / (bytes / 1e9) : 0;
  state.counters["cpu_share"] = cpu / wall;
}

// 256 MiB unless KORVEL_BENCH_BULK_MIB says otherwise (a profiler wants less).
std::size_t bulkBytes() {
  static const std::size_t bytes = [] {
    const char* text = std::getenv("KORVEL_BENCH_BULK_MIB");
    const long mib = text ? std::atol(text) : 256;
    return static_cast<std::size_t>(std::max(1L, mib)) << 20;
  }();
  return bytes;
}
constexpr std::size_t kFetchBytes = 1u << 20;
constexpr std::size_t kFetches = 100;
constexpr auto kFetchGuard = std::chrono::seconds(180);
constexpr std::uint16_t kKernelPort = 5001;

// What every row shares, made before the first clock starts.
struct BenchData {
  std::shared_ptr<const std::vector<std::byte>> bulk;
  std::shared_ptr<const std::vector<std::byte>> fetch;
  std::vector<std::byte> landing;
};

BenchData& data() {
  static BenchData made = [] {
    BenchData d;
    d.bulk = std::make_shared<const std::vector<std::byte>>(pattern(bulkBytes(), 3));
    d.fetch = std::make_shared<const std::vector<std::byte>>(pattern(kFetchBytes, 5));
    d.landing.assign(bulkBytes(), std::byte{0});
    return d;
  }();
  return made;
}

bool landed(std::size_t bytes) {
  const auto& d = data();
  return bytes == d.bulk->size() && std::memcmp(d.landing.data(), d.bulk->data(), bytes) == 0;
}

std::shared_ptr<StackServices> servicesFor(std::shared_ptr<const std::vector<std::byte>> payload) {
  auto services = std::make_shared<StackServices>();
  services->payload = std::move(payload);
  services->landing = data().landing;
  return services;
}

// The two namespaces of a kernel row; nothing (and the row skipped) when they cannot be made.
std::unique_ptr<TunNamespacePair> makePair(benchmark::State& state, const TunNamespacePair::Options& options) {
  auto pair = TunNamespacePair::create(options);
  if (!pair) {
    state.SkipWithError(pair.error().message().c_str());
    return nullptr;
  }
  return std::move(*pair);
}

// --- bulk TCP ---------------------------------------------------------------------------

void bulkCeiling(benchmark::State& state, std::size_t mtu) {
  TunNamespacePair::Options options;
  options.mtu = mtu;
  auto pair = makePair(state, options);
  if (!pair) return;
  const auto at = socketAddress(IpAddress::v4(10, 77, 1, 2), kKernelPort);
  auto listener = listenIn(pair->b().ns(), at, 4);
  if (!listener) {
    state.SkipWithError(listener.error().message().c_str());
    return;
  }
  for (auto _ : state) {
    auto client = pair->a().ns().socket(AF_INET, SOCK_STREAM);
    if (!client || !connectBlocking(*client, at)) {
      state.SkipWithError("connect across the two devices failed");
      break;
    }
    const int server = ::accept(*listener, nullptr, nullptr);
    makeBlocking(server);
    const auto before = pair->wire().stats();
    Measure m;
    std::optional<std::size_t> got;
    std::thread receiver([&got, server] {
      got = receiveUntilClose(server, data().landing);
      ::close(server);
    });
    const bool sent = sendAndAwaitClose(*client, *data().bulk);
    receiver.join();
    const auto after = pair->wire().stats();
    report(state, m, static_cast<double>(bulkBytes()),
           static_cast<double>(after.aToB.forwarded - before.aToB.forwarded + after.bToA.forwarded -
                               before.bToA.forwarded));
    ::close(*client);
    if (!sent || !got || !landed(*got)) state.SkipWithError("transfer incomplete or corrupt");
  }
  ::close(*listener);
}

void bulkStack(benchmark::State& state, std::size_t mtu, bool upload) {
  TunStackHarness::Options options;
  options.tun.mtu = mtu;
  auto harness = TunStackHarness::create(options);
  if (!harness) {
    state.SkipWithError(harness.error().message().c_str());
    return;
  }
  auto& h = **harness;
  auto services = servicesFor(data().bulk);
  std::shared_ptr<tcp::TcpForwarder> forwarder;
  h.onStrand([&] { forwarder = installStackServices(h.tcp(), h.runtime(), services); });
  for (auto _ : state) {
    auto fd = h.ns().socket(AF_INET, SOCK_STREAM);
    const auto to = socketAddress(IpAddress::v4(203, 0, 113, 1), upload ? kSinkPort : kSourcePort);
    if (!fd || !connectBlocking(*fd, to)) {
      state.SkipWithError("connect to the stack failed");
      break;
    }
    const auto before = h.bridge().stats();
    const auto sinksBefore = services->sinksDone.load();
    Measure m;
    std::optional<std::size_t> got;
    bool ok;
    if (upload) {
      ok = sendAndAwaitClose(*fd, *data().bulk);
      // The sink counts before it closes, so this holds as soon as the close came back.
      ok = ok && eventually([&] { return services->sinksDone.load(std::memory_order_acquire) != sinksBefore; });
      got = services->sunk.load(std::memory_order_acquire);
    } else {
      const auto request = lengthRequest(bulkBytes());
      ok = ::send(*fd, request.data(), request.size(), MSG_NOSIGNAL) == 8;
      if (ok) got = receiveUntilClose(*fd, data().landing);
    }
    const auto after = h.bridge().stats();
    report(state, m, static_cast<double>(bulkBytes()),
           static_cast<double>(after.toStack - before.toStack + after.toKernel - before.toKernel));
    auto& counters = h.stack().counters();
    state.counters["retransmits"] = static_cast<double>(counters.tcp.retransmits.value());
    state.counters["rx_segments"] = static_cast<double>(counters.tcp.segmentsReceived.value());
    state.counters["tx_segments"] = static_cast<double>(counters.tcp.segmentsSent.value());
    state.counters["link_drops"] = static_cast<double>(h.stack().linkDrops());
    state.counters["tun_write_drops"] = static_cast<double>(after.writeFailures);
    ::close(*fd);
    if (!ok || !got || !landed(*got)) state.SkipWithError("transfer incomplete or corrupt");
  }
  forwarder.reset();
}

// --- 100 parallel fetches ---------------------------------------------------------------

testing::netns::FaultPlan lossPlan(double loss, std::uint64_t seed) {
  testing::netns::FaultPlan plan;
  plan.loss = loss;
  plan.seed = seed;
  return plan;
}

void reportFetch(benchmark::State& state, const Measure& m, const FetchOutcome& outcome) {
  const double wall = m.wallSeconds();
  state.SetIterationTime(wall);
  state.counters["seconds"] = wall;
  state.counters["MB_per_s"] = static_cast<double>(outcome.complete * kFetchBytes) / 1e6 / wall;
  state.counters["cpu_s"] = m.cpuUsed();
  state.counters["complete"] = static_cast<double>(outcome.complete);
}

void fetchKernel(benchmark::State& state, double loss) {
  TunNamespacePair::Options options;
  options.wire.aToB = lossPlan(loss, 11);
  options.wire.bToA = lossPlan(loss, 12);
  auto pair = makePair(state, options);
  if (!pair) return;
  const auto at = socketAddress(IpAddress::v4(10, 77, 1, 2), kKernelPort);
  auto listener = listenIn(pair->b().ns(), at, 1024);
  if (!listener || !raiseFileLimit(4 * kFetches + 256)) {
    state.SkipWithError("no listener in the server's namespace");
    return;
  }
  FetchServer server(*listener, data().fetch);
  const std::vector<SocketAddress> targets(kFetches, at);
  for (auto _ : state) {
    const auto before = testing::netns::kernelTcpCounters(pair->b().ns());
    Measure m;
    const auto outcome = fetchInParallel(pair->a().ns(), targets, kFetchBytes, kFetchGuard);
    reportFetch(state, m, outcome);
    const auto after = testing::netns::kernelTcpCounters(pair->b().ns());
    if (before && after) {
      state.counters["retransmits"] = static_cast<double>(after->retransmits - before->retransmits);
      state.counters["rto_timeouts"] = static_cast<double>(after->timeouts - before->timeouts);
      state.counters["fast_retransmits"] = static_cast<double>(after->fastRetransmits - before->fastRetransmits);
    }
    const auto stats = pair->wire().stats();
    state.counters["lost"] = static_cast<double>(stats.aToB.faults.lost + stats.bToA.faults.lost);
    if (outcome.complete != kFetches) state.SkipWithError("fetches failed");
  }
}

void fetchStack(benchmark::State& state, double loss) {
  TunStackHarness::Options options;
  options.bridge.towardStack = lossPlan(loss, 11);
  options.bridge.towardKernel = lossPlan(loss, 12);
  auto harness = TunStackHarness::create(options);
  if (!harness || !raiseFileLimit(4 * kFetches + 256)) {
    state.SkipWithError(harness ? "descriptor limit too low" : harness.error().message().c_str());
    return;
  }
  auto& h = **harness;
  auto services = servicesFor(data().fetch);
  std::shared_ptr<tcp::TcpForwarder> forwarder;
  h.onStrand([&] { forwarder = installStackServices(h.tcp(), h.runtime(), services); });
  // One server address per fetch, as a page's resources come from many hosts.
  std::vector<SocketAddress> targets;
  for (std::size_t i = 0; i < kFetches; ++i) {
    targets.push_back(socketAddress(IpAddress::v4(203, 0, 113, static_cast<std::uint8_t>(1 + i)), kSourcePort));
  }
  for (auto _ : state) {
    Measure m;
    const auto outcome = fetchInParallel(h.ns(), targets, kFetchBytes, kFetchGuard);
    reportFetch(state, m, outcome);
    auto& counters = h.stack().counters();
    state.counters["retransmits"] = static_cast<double>(counters.tcp.retransmits.value());
    state.counters["rto_timeouts"] = static_cast<double>(counters.tcp.rtoTimeouts.value());
    state.counters["fast_retransmits"] = static_cast<double>(counters.tcp.fastRetransmits.value());
    state.counters["tail_probes"] = static_cast<double>(counters.tcp.tailLossProbes.value());
    state.counters["lost_rexmits"] = static_cast<double>(counters.tcp.lostRetransmits.value());
    state.counters["link_drops"] = static_cast<double>(h.stack().linkDrops());
    const auto stats = h.bridge().stats();
    state.counters["lost"] = static_cast<double>(stats.towardStack.lost + stats.towardKernel.lost);
    // Drops of the path itself (besides the injected loss): a full TUN ring, a full queue
    // towards the stack's strand.
    state.counters["tun_write_drops"] = static_cast<double>(stats.writeFailures);
    state.counters["inbound_drops"] = static_cast<double>(counters.ip.inboundQueueDrops.value());
    if (outcome.complete != kFetches) state.SkipWithError("fetches failed");
  }
  forwarder.reset();
}

// --- two stacks in memory ---------------------------------------------------------------

asio::awaitable<void> pumpLink(std::shared_ptr<ChannelLink> from, std::shared_ptr<ChannelLink> to,
                               std::shared_ptr<std::atomic<std::uint64_t>> packets) {
  for (;;) {
    auto next = from->readOutbound(runtime::CancelToken{});
    auto first = co_await std::move(next);
    if (!first) co_return;
    std::vector<PacketBuffer> batch;
    batch.push_back(std::move(*first));
    from->drain(batch, 63);
    packets->fetch_add(batch.size(), std::memory_order_relaxed);
    to->injectBatch(std::move(batch));
  }
}

asio::awaitable<runtime::Error> sendAll(std::shared_ptr<tcp::TcpStreamConn> conn,
                                        std::shared_ptr<const std::vector<std::byte>> payload) {
  std::size_t offset = 0;
  while (offset < payload->size()) {
    const std::size_t n = std::min<std::size_t>(1 << 20, payload->size() - offset);
    auto w = co_await conn->write(std::span<const std::byte>(payload->data() + offset, n));
    if (w.error) co_return w.error;
    offset += n;
  }
  (void)conn->closeWrite();
  co_return runtime::Error{};
}

void inMemoryTwoStacks(benchmark::State& state, bool delayedAck) {
  runtime::Runtime rt(time::SystemClock::instance());
  std::shared_ptr<ChannelLink> links[2];
  std::shared_ptr<Stack> stacks[2];
  std::shared_ptr<tcp::TcpProtocol> tcps[2];
  for (int i = 0; i < 2; ++i) {
    links[i] = std::make_shared<ChannelLink>();
    Stack::Options o;
    o.link = links[i];
    tcp::TcpSettings settings;
    if (!delayedAck) settings.delayedAck = time::Duration(0);
    o.transports.push_back(tcp::tcpTransport(settings));
    stacks[i] = Stack::create(rt, std::move(o));
    tcps[i] = stacks[i]->transportAs<tcp::TcpProtocol>(kProtocolTcp);
  }
  auto packets = std::make_shared<std::atomic<std::uint64_t>>(0);
  rt.spawn(pumpLink(links[0], links[1], packets));
  rt.spawn(pumpLink(links[1], links[0], packets));
  auto services = servicesFor(data().bulk);
  std::shared_ptr<tcp::TcpForwarder> forwarder;
  std::promise<void> installed;
  stacks[1]->post([&] {
    forwarder = installStackServices(*tcps[1], rt, services);
    installed.set_value();
  });
  installed.get_future().wait();
  for (auto _ : state) {
    const TransportEndpointId flow{IpAddress::v4(10, 0, 0, 1), 40000, IpAddress::v4(203, 0, 113, 9), kSinkPort};
    auto conn = runtime::runBlocking(rt, tcp::dialTcp(tcps[0]->gate(), flow));
    if (!conn) {
      state.SkipWithError(conn.error().message().c_str());
      break;
    }
    const auto before = packets->load();
    const auto sinksBefore = services->sinksDone.load();
    Measure m;
    auto sent = runtime::runBlocking(rt, sendAll(*conn, data().bulk));
    const bool done = eventually([&] { return services->sinksDone.load(std::memory_order_acquire) != sinksBefore; },
                                 std::chrono::seconds(60));
    report(state, m, static_cast<double>(bulkBytes()), static_cast<double>(packets->load() - before));
    state.counters["retransmits"] = static_cast<double>(stacks[0]->counters().tcp.retransmits.value());
    state.counters["link_drops"] = static_cast<double>(stacks[0]->linkDrops() + stacks[1]->linkDrops());
    state.counters["rto_expiries"] = static_cast<double>(stacks[0]->counters().tcp.rtoTimeouts.value());
    state.counters["deemed_lost"] = static_cast<double>(stacks[0]->counters().tcp.segmentsDeemedLost.value());
    state.counters["tail_probes"] = static_cast<double>(stacks[0]->counters().tcp.tailLossProbes.value());
    state.counters["inbound_drops"] = static_cast<double>(stacks[0]->counters().ip.inboundQueueDrops.value() +
                                                          stacks[1]->counters().ip.inboundQueueDrops.value());
    state.counters["rx_segments"] = static_cast<double>(stacks[1]->counters().tcp.segmentsReceived.value());
    if (sent) state.SkipWithError(sent.message().c_str());
    else if (!done || !landed(services->sunk.load(std::memory_order_acquire))) state.SkipWithError("transfer incomplete or corrupt");
    (void)(*conn)->close();
  }
  forwarder.reset();
  for (int i = 0; i < 2; ++i) {
    stacks[i]->stop();
    links[i]->close();
  }
}

// --- new connections per second ---------------------------------------------------------

void tunNewConnections(benchmark::State& state, std::size_t burst) {
  constexpr std::size_t kTotal = 4000;
  auto harness = TunStackHarness::create();
  if (!harness) {
    state.SkipWithError(harness.error().message().c_str());
    return;
  }
  auto services = std::make_shared<ServiceCounters>();
  std::shared_ptr<tcp::TcpForwarder> forwarder;
  (*harness)->onStrand([&] { forwarder = installTcpServices((*harness)->tcp(), (*harness)->runtime(), services); });
  if (!raiseFileLimit(kTotal + 256)) {
    state.SkipWithError("descriptor limit too low");
    return;
  }
  std::vector<int> fds;
  (void)(*harness)->ns().runInside([&] {
    for (std::size_t i = 0; i < kTotal; ++i) fds.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  });
  std::size_t done = 0;
  for (auto _ : state) {
    const auto before = (*harness)->bridge().stats();
    Measure m;
    // Each connection: connect, one byte echoed, close; `burst` of them at a time.
    for (std::size_t start = 0; start < kTotal; start += burst) {
      std::vector<pollfd> polls;
      for (std::size_t i = start; i < std::min(kTotal, start + burst); ++i) {
        const auto to = socketAddress(IpAddress::v4(198, 18, static_cast<std::uint8_t>(i / 250), static_cast<std::uint8_t>(1 + i % 250)),
                                      static_cast<std::uint16_t>(1000 + i % 7));
        (void)::connect(fds[i], to.get(), to.length);
        polls.push_back(pollfd{fds[i], POLLOUT, 0});
      }
      std::vector<int> stage(polls.size(), 0);  // 0 connecting, 1 waiting for the echo, 2 done
      std::size_t left = polls.size();
      const auto until = std::chrono::steady_clock::now() + kHangGuard;
      while (left > 0 && std::chrono::steady_clock::now() < until) {
        ::poll(polls.data(), polls.size(), 100);
        for (std::size_t k = 0; k < polls.size(); ++k) {
          if (polls[k].fd < 0 || polls[k].revents == 0) continue;
          const char byte = 'x';
          if (stage[k] == 0) {
            (void)::send(polls[k].fd, &byte, 1, MSG_NOSIGNAL);
            polls[k].events = POLLIN;
            stage[k] = 1;
          } else {
            char back;
            (void)::recv(polls[k].fd, &back, 1, 0);
            ::close(polls[k].fd);
            polls[k].fd = -1;
            stage[k] = 2;
            --left;
            ++done;
          }
        }
      }
    }
    const auto after = (*harness)->bridge().stats();
    const double wall = m.wallSeconds();
    state.SetIterationTime(wall);
    state.counters["conns_per_s"] = static_cast<double>(done) / wall;
    state.counters["pkts_per_s"] = static_cast<double>(after.toStack - before.toStack + after.toKernel - before.toKernel) / wall;
    state.counters["cpu_ms_per_conn"] = m.cpuUsed() * 1e3 / static_cast<double>(done);
    auto& counters = (*harness)->stack().counters();
    state.counters["retransmits"] = static_cast<double>(counters.tcp.retransmits.value());
    state.counters["syn_dropped"] = static_cast<double>(counters.tcp.forwardInFlightDropped.value());
    state.counters["syn_absorbed"] = static_cast<double>(counters.tcp.forwardRequestsAbsorbed.value());
    state.counters["tun_write_drops"] = static_cast<double>(after.writeFailures);
    state.counters["link_drops"] = static_cast<double>((*harness)->stack().linkDrops());
  }
  forwarder.reset();
}

// --- the order of the rows --------------------------------------------------------------

constexpr std::size_t kMtus[] = {1500, 65000};
constexpr double kLosses[] = {0, 0.02};

template <class Fn, class... Args>
void add(const std::string& name, Fn fn, Args... args) {
  benchmark::RegisterBenchmark(name.c_str(), fn, args...)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

std::string bulkRow(std::size_t mtu, const char* what) { return "bulk/mtu:" + std::to_string(mtu) + "/" + what; }
std::string fetchRow(double loss, const char* what) {
  return "fetch/loss:" + std::to_string(static_cast<int>(loss * 100)) + "%/" + what;
}

std::vector<Comparison> registerRows(int rounds) {
  for (int round = 1; round <= rounds; ++round) {
    const std::string suffix = "/round:" + std::to_string(round);
    for (std::size_t mtu : kMtus) {
      add(bulkRow(mtu, "ceiling") + suffix, bulkCeiling, mtu);
      add(bulkRow(mtu, "upload") + suffix, bulkStack, mtu, true);
      add(bulkRow(mtu, "download") + suffix, bulkStack, mtu, false);
    }
    for (double loss : kLosses) {
      add(fetchRow(loss, "kernel") + suffix, fetchKernel, loss);
      add(fetchRow(loss, "stack") + suffix, fetchStack, loss);
    }
  }
  add("in_memory_two_stacks/delayed_ack:1", inMemoryTwoStacks, true);
  add("in_memory_two_stacks/delayed_ack:0", inMemoryTwoStacks, false);
  add("tun_new_connections/burst:64", tunNewConnections, std::size_t{64});
  add("tun_new_connections/burst:256", tunNewConnections, std::size_t{256});
  std::vector<Comparison> comparisons;
  for (std::size_t mtu : kMtus) {
    for (const char* way : {"upload", "download"}) {
      comparisons.push_back({bulkRow(mtu, way), bulkRow(mtu, "ceiling"), "MB_per_s", true, 0.8});
    }
  }
  for (double loss : kLosses) {
    comparisons.push_back({fetchRow(loss, "stack"), fetchRow(loss, "kernel"), "seconds", false, 1.2});
  }
  return comparisons;
}

}  // namespace
}  // namespace korvel::netstack::bench

// The program's own main (not benchmark_main's): rows are registered in round order, and
// the summary follows the runs.
int main(int argc, char** argv) {
  using namespace korvel::netstack::bench;
  int rounds = 3;
  if (const char* text = std::getenv("KORVEL_BENCH_ROUNDS")) rounds = std::max(1, std::atoi(text));
  const auto comparisons = registerRows(rounds);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  (void)data();  // every payload before the first row
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.summary(comparisons,
                   {"MB_per_s", "cpu_s_per_GB", "seconds", "retransmits", "rto_timeouts", "lost", "conns_per_s"});
  benchmark::Shutdown();
  return 0;
}
