#include "lib/netstack/adapters/datagram_adapter.h"

#include "lib/netstack/stack/tests/test_packets.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/system_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace korvel::netstack {
namespace {

using testing::ip;
using testing::pattern;

asio::awaitable<int> readUntilClosed(std::shared_ptr<runtime::DatagramConn> conn) {
  int count = 0;
  for (;;) {
    auto datagram = co_await conn->readDatagram();
    if (!datagram) co_return count;
    ++count;
  }
}

asio::awaitable<runtime::IoResult> writeOne(std::shared_ptr<runtime::DatagramConn> conn, std::vector<std::byte> data) {
  co_return co_await conn->write(data);
}

// Flows used from many threads at once while the stack stops under them: for the race
// detector, and to show that stopping strands nobody.
TEST(DatagramAdapterThreads, ConcurrentReadsWritesInjectionAndStop) {
  runtime::Runtime rt(time::SystemClock::instance(), runtime::Runtime::Options{4, {}});
  auto link = std::make_shared<ChannelLink>();
  Stack::Options options;
  options.link = link;
  options.transports.push_back(UdpProtocol::factory());
  auto stack = Stack::create(rt, options);
  std::mutex mutex;
  std::vector<std::shared_ptr<runtime::DatagramConn>> conns;
  stack->transportAs<UdpProtocol>(kProtocolUdp)->setForwarder([&](UdpForwarderRequest& request) {
    auto conn = acceptDatagramConn(request);
    if (!conn) return false;
    std::lock_guard lock(mutex);
    conns.push_back(*conn);
    return true;
  });
  constexpr int kFlows = 6;
  auto inject = [&](int flow) {
    link->injectInbound(testing::udpPacket(ip("10.0.0.2"), static_cast<std::uint16_t>(1000 + flow), ip("203.0.113.9"),
                                           53, pattern(64)));
  };
  const auto deadline = std::chrono::steady_clock::now() + runtime::testing::kHangGuard;
  for (;;) {
    for (int i = 0; i < kFlows; ++i) inject(i);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard lock(mutex);
    if (conns.size() == kFlows || std::chrono::steady_clock::now() > deadline) break;
  }
  std::vector<std::shared_ptr<runtime::DatagramConn>> flows;
  {
    std::lock_guard lock(mutex);
    flows = conns;
  }
  ASSERT_EQ(flows.size(), static_cast<std::size_t>(kFlows));

  std::vector<runtime::testing::Outcome<int>> readers;
  for (auto& conn : flows) readers.push_back(runtime::testing::start(rt, readUntilClosed(conn)));
  std::atomic<bool> running{true};
  std::thread drainer([&] {
    std::vector<PacketBuffer> out;
    while (running) {
      link->drain(out, 64);
      out.clear();
      std::this_thread::yield();
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kFlows; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        inject(t);
        auto result = runtime::runBlocking(rt, writeOne(flows[t], pattern(100)));
        if (i == 100 && t == 0) stack->stop();  // mid-flight, from a foreign thread
        if (!result.ok()) {
          EXPECT_TRUE(is(result.error, runtime::ErrorKind::closed));
        }
        if (t % 2 == 1 && i == 150) flows[t]->close();
      }
    });
  }
  for (auto& writer : writers) writer.join();
  for (auto& reader : readers) EXPECT_TRUE(reader.wait().has_value());  // every reader ended
  running = false;
  drainer.join();
  link->close();
  for (auto& conn : flows) conn->close();
}

}  // namespace
}  // namespace korvel::netstack
