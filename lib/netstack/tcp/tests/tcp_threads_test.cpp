// TCP on a real clock and a thread pool: the adapters are used from several threads at
// once while the strands run elsewhere (for ThreadSanitizer). No timing is asserted; the
// waits are hang guards only.

#include "lib/netstack/tcp/tests/tcp_harness.h"

#include "lib/time/system_clock.h"

#include <gtest/gtest.h>

namespace korvel::netstack::tcp::testing {
namespace {

using runtime::testing::start;

std::string describeDifference(const std::vector<std::byte>& got, const std::vector<std::byte>& want) {
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return "got " + std::to_string(got.size()) + " bytes, want " + std::to_string(want.size()) + ", first difference at " +
         std::to_string(i) + " ";
}

TEST(TcpThreads, ConcurrentTransfersOnAThreadPool) {
  auto& clock = time::SystemClock::instance();
  runtime::Runtime rt(clock, runtime::Runtime::Options{4, {}});
  {
    TwoStacks net(rt, TcpSettings{}, time::Duration::zero());
    auto acceptor = std::make_shared<Acceptor>();
    auto forwarder = acceptEverything(net.b, rt, acceptor);
    constexpr int kFlows = 4;
    std::vector<std::shared_ptr<TcpStreamConn>> clients;
    for (int i = 0; i < kFlows; ++i) {
      auto dial = start(rt, dialTcp(net.a.gate(), TwoStacks::flowAtoB(static_cast<std::uint16_t>(41000 + i))));
      auto conn = dial.wait();
      ASSERT_TRUE(conn && conn->ok());
      clients.push_back(conn->value());
    }
    for (int spin = 0; spin < 3000 && acceptor->count() < kFlows; ++spin) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(acceptor->count(), static_cast<std::size_t>(kFlows));
    std::vector<runtime::testing::Outcome<ReadOutcome>> uploads, downloads;
    std::vector<runtime::testing::Outcome<runtime::Error>> writes;
    // Accepts may complete in any order: pair each client with its server by port.
    auto serverOf = [&](const std::shared_ptr<TcpStreamConn>& client) {
      for (std::size_t k = 0; k < acceptor->count(); ++k) {
        if (acceptor->at(k)->remoteAddress().port() == client->localAddress().port()) return acceptor->at(k);
      }
      return std::shared_ptr<TcpStreamConn>();
    };
    for (int i = 0; i < kFlows; ++i) {
      auto server = serverOf(clients[static_cast<std::size_t>(i)]);
      ASSERT_TRUE(server);
      writes.push_back(start(rt, writeAll(clients[static_cast<std::size_t>(i)], pattern(200000, static_cast<std::uint32_t>(i)), true)));
      writes.push_back(start(rt, writeAll(server, pattern(100000, static_cast<std::uint32_t>(100 + i)), true)));
      uploads.push_back(start(rt, readAll(server)));
      downloads.push_back(start(rt, readAll(clients[static_cast<std::size_t>(i)])));
    }
    // Meanwhile another thread keeps moving deadlines of every connection.
    std::thread fiddler([&] {
      for (int n = 0; n < 200; ++n) {
        for (auto& c : clients) (void)c->setReadDeadline(clock.now() + std::chrono::seconds(60));
      }
    });
    fiddler.join();
    for (int i = 0; i < kFlows; ++i) {
      auto up = uploads[static_cast<std::size_t>(i)].wait();
      auto down = downloads[static_cast<std::size_t>(i)].wait();
      ASSERT_TRUE(up && down);
      EXPECT_TRUE(up->data == pattern(200000, static_cast<std::uint32_t>(i))) << describeDifference(up->data, pattern(200000, static_cast<std::uint32_t>(i))) << up->error;
      EXPECT_TRUE(down->data == pattern(100000, static_cast<std::uint32_t>(100 + i)));
    }
    for (auto& w : writes) EXPECT_FALSE(w.wait().value_or(runtime::Error::make(runtime::ErrorKind::other)));
    for (auto& c : clients) (void)c->close();
    std::shared_ptr<std::promise<void>> stopped = std::make_shared<std::promise<void>>();
    auto done = stopped->get_future();
    net.hostA.post([&net] { net.a.shutdown(); });
    net.hostB.post([&net, stopped] {
      net.b.shutdown();
      stopped->set_value();
    });
    done.wait();
    // Endpoints after the stop, from this thread.
    EXPECT_FALSE(acceptor->at(0)->close());
    net.quiesce();
  }
}

}  // namespace
}  // namespace korvel::netstack::tcp::testing
