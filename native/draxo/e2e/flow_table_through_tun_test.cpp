// Many short UDP exchanges through the tunnel, each from a fresh socket of the applications'
// namespace, as resolvers and simple UDP clients send them: every one is answered, and TCP
// connections opened right after them connect at once. A flow the tunnel keeps after its
// exchange is over holds one of the tunnel's flow slots and one of its carrier sessions'
// flows; those are finite, so kept flows would refuse later ones until they time out.

#include "native/draxo/e2e/physical_network_fixture.h"

#include <poll.h>

namespace korvel::core::e2e {
namespace {

using FlowTableThroughTun = PhysicalNetworkTest;

// How many exchanges, how many at a time, and how long one may take for its answer (one
// try each: a query that gets no answer in time counts as lost). An answer takes
// milliseconds; the wait is long enough that only a lost one reaches it, also under a
// sanitizer on a busy machine.
constexpr int kDnsQueries = 1000;
constexpr int kAtATime = 50;
constexpr int kAnswerWaitMs = 10000;

struct Round {
  int sent = 0;
  int answered = 0;
};

// Sends one datagram from each of `count` fresh UDP sockets of `ns` to address:port and
// waits for one answer on each; `message(i)` is the i-th datagram, `answers(i, reply)` says
// whether `reply` answers it.
Round exchangeFromFreshSockets(const korvel::testing::netns::NetworkNamespace& ns, const std::string& address,
                               std::uint16_t port, int count, const std::function<std::string(int)>& message,
                               const std::function<bool(int, const std::string&)>& answers) {
  Round round;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  std::vector<int> fds;
  for (int i = 0; i < count; ++i) {
    auto fd = ns.socket(AF_INET, SOCK_DGRAM);
    if (!fd) break;
    fds.push_back(*fd);
    const std::string datagram = message(i);
    if (::sendto(*fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
        static_cast<ssize_t>(datagram.size())) {
      ++round.sent;
    }
  }
  std::vector<bool> done(fds.size(), false);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
  while (round.answered < static_cast<int>(fds.size())) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    std::vector<pollfd> waiting;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (done[i]) continue;
      waiting.push_back(pollfd{fds[i], POLLIN, 0});
      which.push_back(i);
    }
    if (::poll(waiting.data(), waiting.size(), static_cast<int>(left.count())) <= 0) break;
    for (std::size_t k = 0; k < waiting.size(); ++k) {
      if ((waiting[k].revents & (POLLIN | POLLERR)) == 0) continue;
      char buffer[2048];
      const ssize_t n = ::recv(waiting[k].fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) continue;  // an error (a refused flow) is no answer
      const std::size_t i = which[k];
      if (answers(static_cast<int>(i), std::string(buffer, static_cast<std::size_t>(n)))) {
        done[i] = true;
        ++round.answered;
      }
    }
  }
  for (int fd : fds) ::close(fd);
  return round;
}

// The tunnel first carries 1,500 UDP exchanges with an echo server, then a thousand DNS
// queries, then new TCP connections: together more flows than the tunnel has slots, all
// within seconds.
TEST_F(FlowTableThroughTun, DnsQueriesAndTcpConnectsAfterThousandsOfUdpFlowsAllGetThrough) {
  const std::string reply = startWith("");
  ASSERT_TRUE(started) << reply;

  constexpr int kUdpFlows = 1500;
  int echoed = 0;
  for (int first = 0; first < kUdpFlows; first += kAtATime) {
    const Round round = exchangeFromFreshSockets(
        *applications, net.tunnelled, udpEcho->port(), kAtATime,
        [first](int i) { return "echo " + std::to_string(first + i); },
        [first](int i, const std::string& message) { return message == "echo " + std::to_string(first + i); });
    echoed += round.answered;
  }
  EXPECT_EQ(echoed, kUdpFlows) << kUdpFlows - echoed << " UDP exchanges lost";

  const std::size_t askedBefore = nodeResolver->asked().size();
  int sent = 0;
  int answered = 0;
  for (int first = 0; first < kDnsQueries; first += kAtATime) {
    const Round round = exchangeFromFreshSockets(
        *applications, net.tunnelResolver, 53, kAtATime,
        [first](int i) { return dnsAQuery("www.public.example", static_cast<std::uint16_t>(first + i + 1)); },
        [first](int i, const std::string& message) {
          const DnsReply r = readDnsReply(message);
          return r.id == first + i + 1 && r.rcode == 0 && r.addresses.size() == 1;
        });
    sent += round.sent;
    answered += round.answered;
  }
  EXPECT_EQ(sent, kDnsQueries);
  EXPECT_EQ(answered, kDnsQueries) << kDnsQueries - answered << " DNS queries lost";
  EXPECT_EQ(nodeResolver->asked().size() - askedBefore, static_cast<std::size_t>(kDnsQueries));

  // New TCP connections right after: each connects and gets its echo. A flow that finds no
  // room is refused at once rather than left waiting, so a refusal fails the count, and a
  // flow left waiting for a slot would reach the 10 s bound.
  constexpr int kConnects = 32;
  int echoedStreams = 0;
  for (int i = 0; i < kConnects; ++i) {
    const auto began = std::chrono::steady_clock::now();
    const int fd = connectFromApplications(net.tunnelled, destination->port());
    if (fd < 0) continue;
    timeval wait{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const std::string text = "stream " + std::to_string(i) + "\n";
    std::string back;
    if (::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size())) {
      char buffer[256];
      while (back.size() < text.size()) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        back.append(buffer, static_cast<std::size_t>(n));
      }
    }
    ::close(fd);
    if (back == text && std::chrono::steady_clock::now() - began < 10s) ++echoedStreams;
  }
  EXPECT_EQ(echoedStreams, kConnects);
  EXPECT_EQ(core.State(), 2);
}

}  // namespace
}  // namespace korvel::core::e2e
