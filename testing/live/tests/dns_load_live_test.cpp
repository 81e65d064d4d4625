// The tunnel's resolver under the load a busy machine puts on it: three thousand queries
// within a minute (more than the tunnel has flow slots, so a query's flow must end with its
// answer), fifty in flight at a time, each from a fresh socket as a stub resolver sends them,
// and every one answered; meanwhile new TCP connections through the tunnel go through.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "native/draxo/e2e/dns_test_server.h"
#include "testing/live/tests/live_tunnel_test.h"

namespace korvel::testing::live {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kQueries = 3000;
constexpr int kInFlight = 50;
// What a stub resolver waits for an answer before it counts the query lost and asks again.
constexpr auto kAnswerWait = 5s;

class DnsLoadLiveTest : public LiveTunnelTest {
 protected:
  // The client namespace's interface and UDP counters (drops on the way into the tunnel, a
  // socket's receive errors) and the machine's per-CPU receive backlog (its second column
  // counts packets dropped on their way from the TUN device to IP), for a failure's message.
  std::string clientCounters() const {
    std::string text;
    (void)w->network().client().runInside([&] {
      for (const char* file :
           {"/proc/thread-self/net/dev", "/proc/thread-self/net/snmp", "/proc/thread-self/net/softnet_stat"}) {
        std::ifstream in(file);
        std::ostringstream read;
        read << in.rdbuf();
        text += std::string(file) + ":\n" + read.str();
      }
    });
    return text;
  }

  // New fetches through the tunnel, one after another on a thread of their own, from
  // start() until stop() or the object goes.
  class FetchLoop {
   public:
    explicit FetchLoop(const DnsLoadLiveTest& test)
        : _thread([this, &test] {
            while (_running.load()) ++(test.destinationFetched() ? _fetched : _failed);
          }) {}
    ~FetchLoop() { stop(); }
    void stop() {
      _running = false;
      if (_thread.joinable()) _thread.join();
    }
    int fetched() const { return _fetched.load(); }
    int failed() const { return _failed.load(); }

   private:
    std::atomic<bool> _running{true};
    std::atomic<int> _fetched{0};
    std::atomic<int> _failed{0};
    std::thread _thread;
  };
};

TEST_F(DnsLoadLiveTest, ThousandsOfQueriesFiftyAtATimeAreAllAnsweredWhileNewFetchesGoThrough) {
  connect();
  if (HasFatalFailure()) return;

  FetchLoop fetches(*this);

  sockaddr_in resolver{};
  resolver.sin_family = AF_INET;
  resolver.sin_port = htons(53);
  ::inet_pton(AF_INET, settings.tunnelDns.c_str(), &resolver.sin_addr);
  std::vector<std::string> lost;
  std::vector<std::string> wrong;
  for (int first = 0; first < kQueries; first += kInFlight) {
    std::vector<int> sockets;
    ASSERT_FALSE(w->network().client().runInside([&] {
      for (int i = 0; i < kInFlight; ++i) sockets.push_back(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    }));
    std::vector<bool> answered(sockets.size(), false);
    for (std::size_t i = 0; i < sockets.size(); ++i) {
      const std::string query = core::e2e::dnsAQuery(settings.destinationName, static_cast<std::uint16_t>(first + i));
      if (sockets[i] < 0 || ::sendto(sockets[i], query.data(), query.size(), 0,
                                     reinterpret_cast<const sockaddr*>(&resolver), sizeof resolver) < 0) {
        answered[i] = true;
        lost.push_back(std::to_string(first + i) + " (not sent)");
      }
    }
    const auto end = Clock::now() + kAnswerWait;
    while (std::count(answered.begin(), answered.end(), false) > 0 && Clock::now() < end) {
      std::vector<pollfd> waiting;
      std::vector<std::size_t> which;
      for (std::size_t i = 0; i < sockets.size(); ++i) {
        if (answered[i]) continue;
        waiting.push_back({sockets[i], POLLIN, 0});
        which.push_back(i);
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (::poll(waiting.data(), waiting.size(), static_cast<int>(std::max<long long>(left.count(), 0))) <= 0) continue;
      for (std::size_t k = 0; k < waiting.size(); ++k) {
        if ((waiting[k].revents & POLLIN) == 0) continue;
        const std::size_t i = which[k];
        char buffer[1500];
        const ssize_t n = ::recv(sockets[i], buffer, sizeof buffer, 0);
        if (n <= 0) continue;
        const core::e2e::DnsReply reply = core::e2e::readDnsReply(std::string(buffer, static_cast<std::size_t>(n)));
        if (reply.id != static_cast<std::uint16_t>(first + i)) continue;  // not this query's answer
        answered[i] = true;
        if (reply.rcode != 0 || reply.addresses != std::vector<std::string>{settings.destinationAddress}) {
          wrong.push_back(std::to_string(first + i) + " (rcode " + std::to_string(reply.rcode) + ")");
        }
      }
    }
    for (std::size_t i = 0; i < sockets.size(); ++i) {
      if (!answered[i]) lost.push_back(std::to_string(first + i));
      if (sockets[i] >= 0) ::close(sockets[i]);
    }
  }
  fetches.stop();

  auto list = [](const std::vector<std::string>& ids) {
    std::string text;
    for (std::size_t i = 0; i < ids.size() && i < 50; ++i) text += " " + ids[i];
    return text;
  };
  EXPECT_TRUE(lost.empty()) << lost.size() << " of " << kQueries << " queries got no answer within "
                            << std::chrono::seconds(kAnswerWait).count() << " s:" << list(lost) << "\n"
                            << (lost.empty() ? std::string() : clientCounters());
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " answers were wrong:" << list(wrong);
  EXPECT_GT(fetches.fetched(), 0) << "no fetch went through while the queries ran";
  EXPECT_EQ(fetches.failed(), 0) << "fetches through the tunnel failed while the queries ran (" << fetches.fetched()
                                 << " went through)";
}

}  // namespace
}  // namespace korvel::testing::live
