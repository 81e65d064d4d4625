// Figures of the userspace stack, side by side:
//  - bulk TCP between the namespace's kernel and the stack through TUN, each way;
//  - the ceiling: the same kind of TCP bulk through the same TUN with no stack, the
//    kernel talking to itself through a forwarder that only swaps addresses;
//  - two stacks joined by an in-memory link (no TUN, no kernel), with the default delayed
//    acknowledgements and with every segment acknowledged at once;
//  - new connections per second through TUN, in bounded bursts to varied destinations.
// Packets per second count the packets crossing the TUN (or the link); CPU seconds are
// the whole process's (user and system, the kernel's work on our syscalls included) per
// gigabyte of payload.

#include "lib/netstack/e2e/e2e_fixture.h"
#include "lib/netstack/tcp/stack_tcp_host.h"
#include "lib/netstack/tcp/tcp_stream_conn.h"
#include "lib/time/system_clock.h"
#include "platform/wintun/failure.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace korvel::netstack::bench {
namespace {

using namespace e2e;
using testing::netns::TunNamespace;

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

constexpr std::size_t kBulkBytes = 256u << 20;

// --- bulk TCP through TUN and the stack -------------------------------------------------

void BM_TunStackBulk(benchmark::State& state) {
  const bool upload = state.range(0) == 0;
  auto harness = TunStackHarness::create();
  if (!harness) {
    state.SkipWithError(harness.error().message().c_str());
    return;
  }
  auto services = std::make_shared<ServiceCounters>();
  std::shared_ptr<tcp::TcpForwarder> forwarder;
  (*harness)->onStrand([&] { forwarder = installTcpServices((*harness)->tcp(), (*harness)->runtime(), services); });
  for (auto _ : state) {
    auto fd = (*harness)->ns().socket(AF_INET, SOCK_STREAM);
    if (!fd) {
      state.SkipWithError(fd.error().message().c_str());
      break;
    }
    const std::uint16_t port = upload ? kDiscardPort : kSourcePort;
    if (!connectSocket(*fd, socketAddress(IpAddress::v4(203, 0, 113, 1), port))) {
      state.SkipWithError("connect failed");
      break;
    }
    const auto before = (*harness)->bridge().stats();
    Measure m;
    std::vector<std::byte> send;
    if (upload) {
      send = pattern(kBulkBytes, 3);
    } else {
      std::uint64_t size = kBulkBytes;
      send.resize(8);
      for (int i = 7; i >= 0; --i, size >>= 8) send[static_cast<std::size_t>(i)] = static_cast<std::byte>(size & 0xff);
    }
    auto result = exchange(*fd, send, true);
    const auto after = (*harness)->bridge().stats();
    const double bytes = upload ? static_cast<double>(send.size()) : static_cast<double>(result.received.size());
    report(state, m, bytes,
           static_cast<double>(after.toStack - before.toStack + after.toKernel - before.toKernel));
    state.counters["retransmits"] = static_cast<double>((*harness)->stack().counters().tcp.retransmits.value());
    state.counters["tun_write_drops"] = static_cast<double>(after.writeFailures);
    if (bytes != static_cast<double>(kBulkBytes)) state.SkipWithError("transfer incomplete");
    ::close(*fd);
  }
  forwarder.reset();
}
BENCHMARK(BM_TunStackBulk)->ArgName("download")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- the ceiling: the same TUN, no stack ------------------------------------------------

// Flips the third byte of both IPv4 addresses between 0 and 1, so the namespace's kernel
// talks to itself through the TUN: 10.77.0.2 -> 10.77.1.3 becomes 10.77.1.2 -> 10.77.0.3
// and back. One address gains 256 in its sum what the other loses, so no checksum changes.
void flipAddresses(std::span<std::byte> p) {
  if (p.size() < 20 || (std::to_integer<unsigned>(p[0]) >> 4) != 4) return;
  p[14] ^= std::byte{1};
  p[18] ^= std::byte{1};
}

void BM_TunNoStackCeiling(benchmark::State& state) {
  TunNamespace::Options options;
  options.extraAddresses.push_back(IpAddress::v4(10, 77, 0, 3));
  auto tun = TunNamespace::create(options);
  if (!tun) {
    state.SkipWithError(tun.error().message().c_str());
    return;
  }
  auto session = (*tun)->session();
  auto stop = platform::wintun::Event::create();
  std::atomic<std::uint64_t> packets{0};
  // The no-op forwarder: every packet out of the TUN goes straight back in, swapped.
  std::thread reflector([&] {
    const std::array<platform::wintun::WaitHandle, 2> handles{session->readWaitEvent(), (*stop)->handle()};
    for (;;) {
      if ((*stop)->isSet()) return;
      auto received = session->receivePacket();
      if (!received) {
        if (!platform::wintun::isFailure(received.error(), platform::wintun::FailureCode::noMoreItems)) return;
        (void)platform::wintun::waitAny(handles, std::chrono::milliseconds(100));
        continue;
      }
      auto room = session->allocateSendPacket(received->bytes.size());
      if (room) {
        std::memcpy(room->bytes.data(), received->bytes.data(), received->bytes.size());
        flipAddresses(room->bytes);
        (void)session->sendPacket(*room);
      }
      session->releaseReceivePacket(*received);
      packets.fetch_add(2, std::memory_order_relaxed);  // out of the TUN and back in
    }
  });
  auto& ns = (*tun)->ns();
  auto listener = ns.socket(AF_INET, SOCK_STREAM);
  auto client = ns.socket(AF_INET, SOCK_STREAM);
  const auto serverAddress = socketAddress(IpAddress::v4(10, 77, 0, 3), 5001);
  const int one = 1;
  ::setsockopt(*listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  ::bind(*listener, serverAddress.get(), serverAddress.length);
  ::listen(*listener, 4);
  const auto clientAddress = socketAddress(IpAddress::v4(10, 77, 0, 2), 0);
  ::bind(*client, clientAddress.get(), clientAddress.length);
  for (auto _ : state) {
    if (!connectSocket(*client, socketAddress(IpAddress::v4(10, 77, 1, 3), 5001))) {
      state.SkipWithError("connect through the reflector failed");
      break;
    }
    const int server = ::accept(*listener, nullptr, nullptr);
    std::thread sink([server] {
      std::vector<std::byte> buffer(262144);
      while (::recv(server, buffer.data(), buffer.size(), 0) > 0) {
      }
      ::close(server);
    });
    const auto before = packets.load();
    Measure m;
    const auto data = pattern(kBulkBytes, 3);
    exchange(*client, data, true);
    sink.join();
    report(state, m, static_cast<double>(data.size()), static_cast<double>(packets.load() - before));
  }
  (void)(*stop)->set();
  reflector.join();
  ::close(*client);
  ::close(*listener);
}
BENCHMARK(BM_TunNoStackCeiling)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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

asio::awaitable<runtime::Error> sendAll(std::shared_ptr<tcp::TcpStreamConn> conn, std::shared_ptr<std::vector<std::byte>> data) {
  std::size_t offset = 0;
  while (offset < data->size()) {
    const std::size_t n = std::min<std::size_t>(1 << 20, data->size() - offset);
    auto w = co_await conn->write(std::span<const std::byte>(data->data() + offset, n));
    if (w.error) co_return w.error;
    offset += n;
  }
  (void)conn->closeWrite();
  co_return runtime::Error{};
}

void BM_InMemoryTwoStacks(benchmark::State& state) {
  runtime::Runtime rt(time::SystemClock::instance());
  std::shared_ptr<ChannelLink> links[2];
  std::shared_ptr<Stack> stacks[2];
  std::shared_ptr<tcp::TcpProtocol> tcps[2];
  for (int i = 0; i < 2; ++i) {
    links[i] = std::make_shared<ChannelLink>();
    Stack::Options o;
    o.link = links[i];
    tcp::TcpSettings settings;
    // Argument 0 acknowledges every segment at once, for comparison with the default.
    if (state.range(0) == 0) settings.delayedAck = time::Duration(0);
    o.transports.push_back(tcp::tcpTransport(settings));
    stacks[i] = Stack::create(rt, std::move(o));
    tcps[i] = stacks[i]->transportAs<tcp::TcpProtocol>(kProtocolTcp);
  }
  auto packets = std::make_shared<std::atomic<std::uint64_t>>(0);
  rt.spawn(pumpLink(links[0], links[1], packets));
  rt.spawn(pumpLink(links[1], links[0], packets));
  auto services = std::make_shared<ServiceCounters>();
  std::shared_ptr<tcp::TcpForwarder> forwarder;
  std::promise<void> installed;
  stacks[1]->post([&] {
    forwarder = installTcpServices(*tcps[1], rt, services);
    installed.set_value();
  });
  installed.get_future().wait();
  for (auto _ : state) {
    const TransportEndpointId flow{IpAddress::v4(10, 0, 0, 1), 40000, IpAddress::v4(203, 0, 113, 9), kDiscardPort};
    auto conn = runtime::runBlocking(rt, tcp::dialTcp(tcps[0]->gate(), flow));
    if (!conn) {
      state.SkipWithError(conn.error().message().c_str());
      break;
    }
    auto data = std::make_shared<std::vector<std::byte>>(pattern(kBulkBytes, 4));
    const auto before = packets->load();
    const auto finishedBefore = services->finished.load();
    Measure m;
    auto sent = runtime::runBlocking(rt, sendAll(*conn, data));
    while (services->finished.load() == finishedBefore) std::this_thread::sleep_for(std::chrono::microseconds(200));
    report(state, m, static_cast<double>(data->size()), static_cast<double>(packets->load() - before));
    state.counters["retransmits"] = static_cast<double>(stacks[0]->counters().tcp.retransmits.value());
    state.counters["link_drops"] = static_cast<double>(stacks[0]->linkDrops() + stacks[1]->linkDrops());
    state.counters["rto_expiries"] = static_cast<double>(stacks[0]->counters().tcp.rtoTimeouts.value());
    state.counters["rx_segments"] = static_cast<double>(stacks[1]->counters().tcp.segmentsReceived.value());
    state.counters["rx_malformed"] = static_cast<double>(stacks[1]->counters().tcp.malformed.value() + stacks[1]->counters().ip.malformed.value());
    if (sent) state.SkipWithError(sent.message().c_str());
    (void)(*conn)->close();
  }
  forwarder.reset();
  for (int i = 0; i < 2; ++i) {
    stacks[i]->stop();
    links[i]->close();
  }
}
BENCHMARK(BM_InMemoryTwoStacks)->ArgName("delayed_ack")->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- new connections per second ---------------------------------------------------------

void BM_TunNewConnections(benchmark::State& state) {
  const std::size_t burst = static_cast<std::size_t>(state.range(0));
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
    if (std::getenv("KORVEL_BENCH_DEBUG")) std::fprintf(stderr, "%s\n", (*harness)->ns().ip({"-s", "link", "show", "dev", (*harness)->tun().device()}).output.c_str());
  }
  forwarder.reset();
}
BENCHMARK(BM_TunNewConnections)->ArgName("burst")->Arg(64)->Arg(256)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvel::netstack::bench
