// Carriers lost under a running UDP exchange: the application's socket, in the
// applications' namespace, keeps exchanging datagrams with an echo server beyond the node
// while the carrier connections fail one after another (each one once, the pool replacing
// it in between), so whichever carrier held the flow is lost at some point. A connection
// either ends at once (cut) or goes silent while it stays open (frozen), which only the
// pool's health watch can tell; then the flow must move to another carrier before the
// stalled one is given up. The application sees no error and no silence longer than a few
// resends, and the tunnel is never restarted.

#include "native/draxo/e2e/physical_network_fixture.h"

#include <poll.h>

namespace korvel::core::e2e {
namespace {

// How long one datagram waits for its echo before it is sent again, how often, and the
// longest the application may go without an echo.
constexpr int kEchoWaitMs = 300;
constexpr int kEchoTries = 10;

struct Exchange {
  bool echoed = false;
  bool socketError = false;  // the application noticed: an error on its socket
  int tries = 0;
};

// Sends `text` until its echo comes back (other, late echoes are skipped).
Exchange echoOnce(int fd, const std::string& text) {
  Exchange e;
  for (e.tries = 1; e.tries <= kEchoTries; ++e.tries) {
    if (::send(fd, text.data(), text.size(), 0) < 0) {
      e.socketError = true;
      return e;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEchoWaitMs);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fd, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
      char buffer[2048];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n < 0) {
        e.socketError = true;
        return e;
      }
      if (std::string(buffer, static_cast<std::size_t>(n)) == text) {
        e.echoed = true;
        return e;
      }
    }
  }
  return e;
}

enum class Loss { cut, frozen };

std::ostream& operator<<(std::ostream& out, Loss loss) { return out << (loss == Loss::cut ? "cut" : "frozen"); }

class UdpAcrossLostCarriers : public PhysicalNetworkTest, public ::testing::WithParamInterface<Loss> {
 protected:
  // Whether the running tunnel's pool moves UDP flows off a stalled carrier: the features
  // of the pool's status, which supervision journals soon after the start, name it.
  static bool poolRehomes() {
    std::string journal;
    waitFor(
        [&] {
          journal = core.take(core.Diagnostics());
          return journal.find(" features=") != std::string::npos;
        },
        std::chrono::seconds(10));
    const std::size_t at = journal.find(" features=");
    return at != std::string::npos && journal.find("udp_rehome", at) != std::string::npos;
  }
};

TEST_P(UdpAcrossLostCarriers, UdpExchangesGoOnWhileEachCarrierIsLostInTurn) {
  const Loss loss = GetParam();
  const std::string reply = startWith("");
  ASSERT_TRUE(started) << reply;
  // A silent carrier holds its flows until it ends unless the pool watches its health and
  // moves datagram flows: the running tunnel must say it does.
  if (loss == Loss::frozen) {
    ASSERT_TRUE(poolRehomes()) << "no \"udp_rehome\" in the pool's features";
  }
  // The whole pool up: every slot's connection relayed.
  std::size_t slots = 0;
  waitFor([&] { return relay->liveRelays() >= 4; }, std::chrono::seconds(20));
  slots = relay->liveRelays();
  ASSERT_GE(slots, 2u) << "a pool of one connection has nowhere to move a flow";

  auto fd = applications->socket(AF_INET, SOCK_DGRAM);
  ASSERT_TRUE(fd) << fd.error();
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(udpEcho->port());
  ASSERT_EQ(::inet_pton(AF_INET, net.tunnelled.c_str(), &to.sin_addr), 1);
  ASSERT_EQ(::connect(*fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  int sequence = 0;
  ASSERT_TRUE(echoOnce(*fd, "echo " + std::to_string(++sequence)).echoed);

  for (std::size_t cut = 0; cut < slots; ++cut) {
    SCOPED_TRACE("loss " + std::to_string(cut + 1) + " of " + std::to_string(slots));
    ASSERT_TRUE(loss == Loss::cut ? relay->cutOldestRelay() : relay->freezeOldestRelay());
    // The exchange goes on at once and for a while after the loss: past the moment a
    // stalled carrier is given up.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(loss == Loss::cut ? 2 : 6);
    while (std::chrono::steady_clock::now() < until) {
      const Exchange e = echoOnce(*fd, "echo " + std::to_string(++sequence));
      ASSERT_FALSE(e.socketError) << "the application saw an error on its socket: " << std::strerror(errno);
      ASSERT_TRUE(e.echoed) << "no echo for " << kEchoTries << " tries of " << kEchoWaitMs << " ms after the loss";
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The pool redials the lost slot before the next cut.
    EXPECT_TRUE(waitFor([&] { return relay->liveRelays() >= slots; }, std::chrono::seconds(30)))
        << relay->liveRelays() << " of " << slots << " connections";
  }
  ::close(*fd);
  // Every carrier of the start was lost once, so the flow left the one it began on: the
  // echo server heard it from more than one flow of the node.
  EXPECT_GT(udpEcho->senders(), 1u);
  EXPECT_EQ(core.State(), 2);
  // The tunnel itself stood: the start's carrier is the only one the journal reports.
  const std::string journal = core.take(core.Diagnostics());
  std::size_t ready = 0;
  for (auto at = journal.find("carrier ready"); at != std::string::npos; at = journal.find("carrier ready", at + 1)) {
    ++ready;
  }
  EXPECT_EQ(ready, 1u) << journal;
}

INSTANTIATE_TEST_SUITE_P(Losses, UdpAcrossLostCarriers, ::testing::Values(Loss::cut, Loss::frozen),
                         [](const ::testing::TestParamInfo<Loss>& info) {
                           return info.param == Loss::cut ? std::string("Cut") : std::string("Frozen");
                         });

}  // namespace
}  // namespace korvel::core::e2e
