// The node's connection to a TCP destination sends small writes at once (Nagle's algorithm
// off), read back from the node's own socket: the node runs under sshd as a process of its
// own, so the test takes a duplicate of that socket (pidfd_getfd) and asks it.

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "native/draxo/core/wire/endpoint.h"
#include "testing/draxo_node/tests/node_test_support.h"

namespace korvel::testing::draxo_node {
namespace {

using draxo::Type;

constexpr std::uint64_t kFlow = 1;

std::vector<int> numericEntries(const std::string& folder) {
  std::vector<int> numbers;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return numbers;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9') numbers.push_back(std::atoi(entry->d_name));
  }
  ::closedir(dir);
  return numbers;
}

bool isNodeProgram(int pid) {
  char target[4096] = {};
  const ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof target - 1);
  return n > 0 && std::string(target, static_cast<std::size_t>(n)).ends_with("/korvel_draxo_node");
}

// Through syscall(): this C library's header declares the wrappers without C linkage.
int openProcess(int pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int duplicateFrom(int process, int fd) { return static_cast<int>(::syscall(SYS_pidfd_getfd, process, fd, 0)); }

std::uint16_t portOf(const sockaddr_in& address) { return ntohs(address.sin_port); }

// TCP_NODELAY of the node's socket from 127.0.0.1:`local` to 127.0.0.1:`peer`, searched for
// among the descriptors of every running node program; nullopt when there is none.
std::optional<bool> nodeSocketNoDelay(std::uint16_t local, std::uint16_t peer) {
  for (int pid : numericEntries("/proc")) {
    if (!isNodeProgram(pid)) continue;
    const int process = openProcess(pid);
    if (process < 0) continue;
    for (int fd : numericEntries("/proc/" + std::to_string(pid) + "/fd")) {
      const int copy = duplicateFrom(process, fd);
      if (copy < 0) continue;
      sockaddr_in mine{}, theirs{};
      socklen_t mineLength = sizeof mine, theirsLength = sizeof theirs;
      int noDelay = 0;
      socklen_t length = sizeof noDelay;
      const bool match = ::getsockname(copy, reinterpret_cast<sockaddr*>(&mine), &mineLength) == 0 &&
                         mine.sin_family == AF_INET &&
                         ::getpeername(copy, reinterpret_cast<sockaddr*>(&theirs), &theirsLength) == 0 &&
                         portOf(mine) == local && portOf(theirs) == peer &&
                         ::getsockopt(copy, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length) == 0;
      ::close(copy);
      if (match) {
        ::close(process);
        return noDelay != 0;
      }
    }
    ::close(process);
  }
  return std::nullopt;
}

class DraxoNodeDialOptionsTest : public DraxoNodeTest {};

TEST_F(DraxoNodeDialOptionsTest, TheSocketToATcpDestinationSendsSmallWritesAtOnce) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  auto link = establishedLink();
  ASSERT_TRUE(link);
  draxo::Endpoint destination;
  destination.Host = "127.0.0.1";
  destination.Port = echo.port();
  ASSERT_FALSE(link->send(makeFrame(Type::OpenTCP, kFlow, endpointBytes(destination))));
  auto opened = link->receiveSkippingCredit();
  ASSERT_TRUE(opened) << opened.error();
  ASSERT_EQ(opened->Type, Type::OpenOK);
  // The open's answer names the node's end of its connection.
  auto bound = draxo::DecodeEndpoint(opened->Payload.view());
  ASSERT_TRUE(bound) << bound.error();

  const std::optional<bool> noDelay = nodeSocketNoDelay(bound->Port, echo.port());
  ASSERT_TRUE(noDelay.has_value()) << "no node program holds 127.0.0.1:" << bound->Port << " -> " << echo.port();
  EXPECT_TRUE(*noDelay);
}

}  // namespace
}  // namespace korvel::testing::draxo_node
