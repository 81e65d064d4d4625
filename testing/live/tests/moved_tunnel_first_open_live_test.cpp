// Connections opened while a live Draxo tunnel moves from one service to another, as a
// person at a terminal does it (`korvel_control 'connect {"service":...}'` without waiting)
// and opens connections at once: every SYN reaches a tunnel and is answered at once, none
// waits for the kernel's one-second retransmission, and no frame of them leaves the
// client's own link outside the tunnel.
//
// The app stops a Draxo tunnel that moves to another Draxo service as a move (the Draxo
// channel's "disconnect" with "moving": true), and the runner keeps the tunnel's place for
// the start that follows: the adapter, its capture routes and the IPv6 block stay and the
// next start takes them over. A SYN sent in between waits in the adapter for the new tunnel
// instead of going out of the client's link (a leak, lost there) and being answered only by
// its retransmission through the new tunnel. The program's own requests of the next start
// leave by the physical route meanwhile, so that start does not wait for itself.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "testing/live/live_client.h"
#include "testing/live/live_support.h"
#include "testing/live/packet_capture.h"
#include "testing/live/tests/live_tunnel_test.h"

namespace korvel::testing::live {
namespace {

using namespace std::chrono_literals;

// The test account's other Draxo service, on the same world node.
constexpr const char* kOtherService = "1004";

// A blocking TCP connect from the client namespace, with what the kernel counted for it.
struct OpenedConnection {
  bool connected = false;
  int error = 0;
  std::uint32_t retransmissions = 0;  // segments sent again, the SYN included
  double milliseconds = 0;
};

OpenedConnection openFrom(const netns::NetworkNamespace& ns, const std::string& address, std::uint16_t port) {
  OpenedConnection out;
  auto fd = ns.socket(AF_INET, SOCK_STREAM);
  if (!fd) {
    out.error = EBADF;
    return out;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  const auto began = std::chrono::steady_clock::now();
  out.connected = ::connect(*fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
  out.error = out.connected ? 0 : errno;
  out.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  tcp_info info{};
  socklen_t size = sizeof info;
  if (::getsockopt(*fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0) out.retransmissions = info.tcpi_total_retrans;
  ::close(*fd);
  return out;
}

class MovedTunnelFirstOpenLiveTest : public LiveTunnelTest {};

TEST_F(MovedTunnelFirstOpenLiveTest, ConnectionsOpenedDuringAMoveAreAnsweredWithoutARetransmission) {
  connect();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(destinationFetched(15s)) << "the first service's tunnel carries no page";
  auto capture = PacketCapture::start(w->network().client(), settings.clientLink,
                                      {.node = settings.nodeAddress,
                                       .nodePort = settings.nodePort,
                                       .earlierServers = {w->backendAddress()}});
  ASSERT_TRUE(capture) << capture.error().message();

  const ControlAnswer moved = client->control({R"(connect {"service":")" + std::string(kOtherService) + R"("})"});
  ASSERT_TRUE(moved.ok()) << moved.output;
  // Connections one after another from the moment the move is asked for until the second
  // tunnel is connected and has carried one.
  std::vector<OpenedConnection> opens;
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < until) {
    opens.push_back(openFrom(w->network().client(), settings.destinationAddress, settings.httpPort));
    if (client->state() == "connected" && opens.back().connected && opens.size() > 1) break;
  }
  const CaptureSummary seen = (*capture)->stop();

  for (std::size_t i = 0; i < opens.size(); ++i) {
    EXPECT_TRUE(opens[i].connected) << "open " << i << ": " << std::strerror(opens[i].error);
    EXPECT_EQ(opens[i].retransmissions, 0u) << "open " << i << " was answered after " << opens[i].milliseconds
                                            << " ms";
  }
  const std::string destination = "-> " + settings.destinationAddress + ":";
  for (const std::string& leak : seen.leaks) {
    EXPECT_EQ(leak.find(destination), std::string::npos) << "a connection left outside the tunnel: " << leak;
  }
}

}  // namespace
}  // namespace korvel::testing::live
