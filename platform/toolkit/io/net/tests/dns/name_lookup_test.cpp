// The program's lookups against a DNS server on loopback, read from a resolver
// configuration of the test's own.

#include "platform/toolkit/io/net/name_lookup.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <vector>

#include "lib/netif/program_socket_mark.h"
#include "native/draxo/e2e/dns_test_server.h"
#include "platform/toolkit/io/net/host_resolver.h"
#include "platform/toolkit/io/net/program_socket.h"
#include "platform/toolkit/io/net/socket_exception.h"
#include "platform/toolkit/io/net/tests/dns/resolver_file.h"
#include "testing/support/peer.h"

namespace korvel::toolkit::io::net {
namespace {

using namespace std::chrono_literals;

const std::string kLoopback = "127.0.0.1";

class NameLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server.port() == 0) KORVEL_PEER_UNAVAILABLE("the DNS test server cannot listen on loopback");
    settings = {.resolvConf = file.path(), .port = server.port()};
  }

  core::e2e::DnsTestServer server{kLoopback, 0, {{"api.korvelvpn.test", "203.0.113.7"}}};
  ResolverFile file{"nameserver " + kLoopback + "\nsearch korvelvpn.test\noptions timeout:1 attempts:1\n"};
  NameLookupSettings settings;
};

TEST_F(NameLookupTest, NamesResolveThroughTheConfiguredServerAndItsSearchList) {
  struct Case {
    std::string host;
    std::vector<IpAddress> addresses;
    bool failed;
  };
  const std::vector<Case> cases{
      {"api.korvelvpn.test", {IpAddress::v4(203, 0, 113, 7)}, false},
      {"api", {IpAddress::v4(203, 0, 113, 7)}, false},  // the search list's domain
      {"missing.korvelvpn.test", {}, true},
      {std::string(kMaxHostNameLength + 1, 'a'), {}, true},
  };
  for (const Case& c : cases) {
    const NameLookupResult found = lookUpName(c.host, settings, {.ipv4Only = true});
    EXPECT_EQ(found.addresses, c.addresses) << c.host;
    EXPECT_EQ(!found.failure.empty(), c.failed) << c.host << ": " << found.failure;
    EXPECT_FALSE(found.timedOut) << c.host;
  }
  EXPECT_TRUE(server.wasAsked("api.korvelvpn.test"));
  EXPECT_TRUE(server.wasAsked("missing.korvelvpn.test"));
}

TEST_F(NameLookupTest, TheHostResolverLooksUpThroughItsSettings) {
  EXPECT_EQ(HostResolver::lookUpBlocking("api.korvelvpn.test", false, settings),
            std::vector<IpAddress>{IpAddress::v4(203, 0, 113, 7)});
  EXPECT_THROW(HostResolver::lookUpBlocking("missing.korvelvpn.test", false, settings), SocketException);
}

// The marks of this process's sockets whose peer is 127.0.0.1:`port`.
std::vector<std::uint32_t> marksOfSocketsTo(std::uint16_t port) {
  std::vector<std::uint32_t> marks;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET ||
        ntohs(peer.sin_port) != port) {
      continue;
    }
    std::uint32_t mark = 0;
    socklen_t size = sizeof mark;
    if (::getsockopt(fd, SOL_SOCKET, SO_MARK, &mark, &size) == 0) marks.push_back(mark);
  }
  return marks;
}

TEST(NameLookupMarkTest, TheQuerysSocketCarriesTheProgramsMark) {
  const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const bool mayMark = markProgramSocket(probe);
  ::close(probe);
  if (!mayMark) KORVEL_PEER_UNAVAILABLE("this process may not mark sockets (it lacks CAP_NET_ADMIN)");
  // A server that takes the query and never answers, so the query's socket is still open
  // when the test reads its mark.
  const int silent = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  socklen_t length = sizeof at;
  ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&at), &length), 0);
  const std::uint16_t port = ntohs(at.sin_port);
  ResolverFile file("nameserver 127.0.0.1\noptions timeout:2 attempts:1\n");
  auto lookup = std::async(std::launch::async, [&] {
    return lookUpName("api.korvelvpn.test", {.resolvConf = file.path(), .port = port}, {.ipv4Only = true});
  });
  pollfd wait{silent, POLLIN, 0};
  ASSERT_EQ(::poll(&wait, 1, 10000), 1) << "no query came";
  EXPECT_EQ(marksOfSocketsTo(port), std::vector<std::uint32_t>{netif::kProgramSocketMark});
  const NameLookupResult found = lookup.get();
  EXPECT_TRUE(found.timedOut) << found.failure;
  ::close(silent);
}

TEST(NameLookupBoundTest, TheLookupEndsAtItsLimit) {
  const int silent = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  socklen_t length = sizeof at;
  ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&at), &length), 0);
  // The library alone would wait 30 s (timeout 10 s, 3 attempts).
  ResolverFile file("nameserver 127.0.0.1\noptions timeout:10 attempts:3\n");
  const auto began = std::chrono::steady_clock::now();
  const NameLookupResult found =
      lookUpName("api.korvelvpn.test", {.resolvConf = file.path(), .port = ntohs(at.sin_port)}, {.limit = 300ms});
  EXPECT_TRUE(found.timedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
  ::close(silent);
}

}  // namespace
}  // namespace korvel::toolkit::io::net
