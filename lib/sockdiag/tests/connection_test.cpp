#include "lib/sockdiag/connection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "testing/netns/network_namespace.h"
#include "testing/support/peer.h"

namespace korvel::sockdiag {
namespace {

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(Fd&& other) noexcept : fd(other.fd) { other.fd = -1; }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::uint64_t inodeOf(int fd) {
  struct stat st{};
  EXPECT_EQ(::fstat(fd, &st), 0);
  return st.st_ino;
}

std::uint16_t boundPort(int fd) {
  sockaddr_in6 address{};
  socklen_t length = sizeof(address);
  EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  return ntohs(address.sin6_port);
}

// A socket of this process bound to loopback, port chosen by the system.
Fd boundLoopback(int type) {
  Fd s{::socket(AF_INET, type | SOCK_CLOEXEC, 0)};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::bind(s.fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  if (type == SOCK_STREAM) {
    EXPECT_EQ(::listen(s.fd, 4), 0);
  }
  return s;
}

TEST(SockDiagTest, ListsThisProcesssListeningTcpSocket) {
  auto opened = Connection::open();
  ASSERT_TRUE(opened) << opened.error();
  const Fd listener = boundLoopback(SOCK_STREAM);
  const auto port = boundPort(listener.fd);
  auto rows = (*opened)->dump(AF_INET, IPPROTO_TCP);
  ASSERT_TRUE(rows) << rows.error();
  const auto it = std::find_if(rows->begin(), rows->end(), [&](const Row& r) { return r.localPort == port; });
  ASSERT_NE(it, rows->end());
  EXPECT_EQ(it->inode, inodeOf(listener.fd));
  EXPECT_EQ(it->local, netstack::IpAddress::v4(127, 0, 0, 1));
  EXPECT_EQ(it->uid, ::getuid());
  EXPECT_EQ(it->protocol, IPPROTO_TCP);
}

TEST(SockDiagTest, ListsUdpSocketsAndAskingAgainWorks) {
  auto opened = Connection::open();
  ASSERT_TRUE(opened) << opened.error();
  const Fd udp = boundLoopback(SOCK_DGRAM);
  const auto port = boundPort(udp.fd);
  for (int round = 0; round < 2; ++round) {
    auto rows = (*opened)->dump(AF_INET, IPPROTO_UDP);
    ASSERT_TRUE(rows) << rows.error();
    EXPECT_TRUE(std::any_of(rows->begin(), rows->end(),
                            [&](const Row& r) { return r.localPort == port && r.inode == inodeOf(udp.fd); }));
  }
}

TEST(SockDiagTest, RowLimitIsAFailureNotATruncatedList) {
  auto opened = Connection::open({.maxRows = 1});
  ASSERT_TRUE(opened) << opened.error();
  const Fd a = boundLoopback(SOCK_DGRAM);
  const Fd b = boundLoopback(SOCK_DGRAM);
  auto rows = (*opened)->dump(AF_INET, IPPROTO_UDP);
  EXPECT_FALSE(rows);
}

TEST(SockDiagTest, SeesOnlyTheNamespaceItWasOpenedIn) {
  auto ns = testing::netns::NetworkNamespace::create();
  if (!ns) {
    KORVEL_PEER_UNAVAILABLE(ns.error().message());
  }
  const Fd listener = boundLoopback(SOCK_STREAM);
  const auto port = boundPort(listener.fd);
  runtime::Result<std::unique_ptr<Connection>> inside = runtime::Error::make(runtime::ErrorKind::other, "not run");
  ASSERT_FALSE((*ns)->runInside([&] { inside = Connection::open(); }));
  ASSERT_TRUE(inside) << inside.error();
  auto rows = (*inside)->dump(AF_INET, IPPROTO_TCP);
  ASSERT_TRUE(rows) << rows.error();
  EXPECT_TRUE(std::none_of(rows->begin(), rows->end(), [&](const Row& r) { return r.localPort == port; }));
}

}  // namespace
}  // namespace korvel::sockdiag
