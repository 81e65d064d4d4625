// The servers beside the node send small writes at once: every TCP socket a TcpServer
// accepts or dials has Nagle's algorithm off, read back from the sockets themselves (this
// process holds them), so no round trip through the relay waits for a delayed
// acknowledgement.

#include "native/draxo/e2e/relay_servers.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace korvel::core::e2e {
namespace {

// One TCP socket of this process: its ports at both ends and whether Nagle is off.
struct OpenSocket {
  std::uint16_t local = 0;
  std::uint16_t peer = 0;
  bool noDelay = false;
};

std::uint16_t portOf(const sockaddr_in& address) { return ntohs(address.sin_port); }

// Every connected IPv4 TCP socket among this process's descriptors.
std::vector<OpenSocket> connectedTcpSockets() {
  std::vector<OpenSocket> sockets;
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) return sockets;
  while (const dirent* entry = ::readdir(folder)) {
    const int fd = std::atoi(entry->d_name);
    if (entry->d_name[0] == '.' || fd == ::dirfd(folder)) continue;
    int type = 0;
    socklen_t length = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) continue;
    sockaddr_in local{}, peer{};
    socklen_t localLength = sizeof local, peerLength = sizeof peer;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 || local.sin_family != AF_INET ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
      continue;
    }
    int noDelay = 0;
    length = sizeof noDelay;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length) != 0) continue;
    sockets.push_back({portOf(local), portOf(peer), noDelay != 0});
  }
  ::closedir(folder);
  return sockets;
}

std::optional<OpenSocket> socketBetween(std::uint16_t local, std::uint16_t peer) {
  for (const OpenSocket& s : connectedTcpSockets()) {
    if (s.local == local && s.peer == peer) return s;
  }
  return std::nullopt;
}

// A plain client socket (Nagle on, as the kernel makes it) connected to 127.0.0.1:port.
int connectTo(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::uint16_t localPortOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return portOf(address);
}

// One byte there and back, so every connection along the way exists.
bool echoesOneByte(int fd) {
  const char out = 'x';
  char in = 0;
  return ::send(fd, &out, 1, MSG_NOSIGNAL) == 1 && ::recv(fd, &in, 1, MSG_WAITALL) == 1 && in == out;
}

TEST(RelayServersTest, EveryAcceptedAndDialledSocketSendsSmallWritesAtOnce) {
  TcpServer echo("127.0.0.1", 0);
  TcpServer relay("127.0.0.1", echo.port());
  ASSERT_NE(echo.port(), 0);
  ASSERT_NE(relay.port(), 0);
  const int client = connectTo(relay.port());
  ASSERT_GE(client, 0);
  ASSERT_TRUE(echoesOneByte(client));
  const std::uint16_t clientPort = localPortOf(client);

  // The relay's dialled socket is the one whose peer is the echo server and which is not
  // the echo server's own accepted socket.
  std::optional<OpenSocket> dialled;
  for (const OpenSocket& s : connectedTcpSockets()) {
    if (s.peer == echo.port()) dialled = s;
  }
  ASSERT_TRUE(dialled.has_value());

  struct Case {
    const char* what;
    std::optional<OpenSocket> socket;
  };
  const Case cases[] = {
      {"the relay's accepted socket", socketBetween(relay.port(), clientPort)},
      {"the relay's socket to its target", dialled},
      {"the echo server's accepted socket", socketBetween(echo.port(), dialled->local)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.socket.has_value()) << c.what;
    EXPECT_TRUE(c.socket->noDelay) << c.what;
  }
  // The test's own client socket keeps the kernel's default: the check reads real options.
  const std::optional<OpenSocket> own = socketBetween(clientPort, relay.port());
  ASSERT_TRUE(own.has_value());
  EXPECT_FALSE(own->noDelay);
  ::close(client);
}

TEST(RelayServersTest, TheWebPageServerSendsSmallWritesAtOnce) {
  TcpServer page("127.0.0.1", std::string("hello"));
  ASSERT_NE(page.port(), 0);
  const int client = connectTo(page.port());
  ASSERT_GE(client, 0);
  // The whole request and the whole answer: the server then waits, its socket still open,
  // for this side to end.
  const std::string request = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
  ASSERT_EQ(::send(client, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(client, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  EXPECT_NE(answer.find("hello"), std::string::npos);
  const std::optional<OpenSocket> accepted = socketBetween(page.port(), localPortOf(client));
  ASSERT_TRUE(accepted.has_value());
  EXPECT_TRUE(accepted->noDelay);
  ::close(client);
}

}  // namespace
}  // namespace korvel::core::e2e
