// The tunnel on the engine's own adapter path, end to end: the outbound pump on the
// tunnel's runtime and the adapter writer over a TUN device that offloads, so the kernel's large TCP segments reach
// the tunnel's stack whole and the stack's segments go back to the kernel merged.

#include "lib/netstack/e2e/e2e_fixture.h"
#include "lib/runtime/runtime.h"
#include "lib/time/system_clock.h"
#include "native/draxo/pump/reactor_pump.h"
#include "native/draxo/pump/adapter_writer.h"
#include "native/draxo/tunnel/e2e/loopback_dialer.h"
#include "native/draxo/tunnel/e2e/loopback_servers.h"
#include "native/draxo/tunnel/e2e/socket_info.h"
#include "native/draxo/tunnel/tunnel.h"
#include "testing/netns/tun_namespace.h"
#include "testing/support/peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

namespace korvel::core::tunnel::e2e {
namespace {

using netstack::IpAddress;
using netstack::e2e::connectSocket;
using netstack::e2e::eventually;
using netstack::e2e::exchange;
using netstack::e2e::pattern;
using netstack::e2e::socketAddress;

void serveEcho(int fd) {
  std::vector<std::byte> buffer(65536);
  for (;;) {
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) return;
    if (!writeAll(fd, buffer.data(), static_cast<std::size_t>(n))) return;
  }
}

class TunnelOffloadThroughTun : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    auto tun = testing::netns::TunNamespace::create();
    if (!tun) KORVEL_PEER_UNAVAILABLE("namespace with a TUN device: " + tun.error().message());
    _tun = std::move(*tun);
    if (!_tun->session()->sendsOffloads()) KORVEL_PEER_UNAVAILABLE("the TUN device takes no offloads");
    runtime::Runtime::Options options;
    options.threads = 4;
    _rt = std::make_unique<runtime::Runtime>(time::SystemClock::instance(), options);
    _writer = std::make_unique<pump::AdapterWriter>(_tun->session());
    auto made = Tunnel::newTunnel(*_rt, runtime::CancelToken(), std::make_shared<LoopbackSocketDialer>(*_rt), *_writer,
                                  nullptr);
    ASSERT_TRUE(made) << made.error().message();
    _tunnel = std::move(*made);
    _pump = std::make_unique<pump::ReactorPump>(
        *_rt, _tun->session(),
        [tunnel = _tunnel](std::vector<netstack::PacketBuffer> packets) { return tunnel->WritePacketList(std::move(packets)); },
        [this](runtime::Error) { _pumpErrors.fetch_add(1); });
    ASSERT_TRUE(_pump->Start());
  }

  void TearDown() override {
    if (_fd >= 0) ::close(_fd);
    // The engine's order: the writer first, then the pump (which ends the ring), then the tunnel.
    if (_writer) _writer->close();
    if (_pump) _pump->Close();
    if (_tunnel) _tunnel->Stop();
    _pump.reset();
    _tunnel.reset();
    _rt.reset();
  }

  std::unique_ptr<testing::netns::TunNamespace> _tun;
  std::unique_ptr<runtime::Runtime> _rt;
  std::unique_ptr<pump::AdapterWriter> _writer;
  std::shared_ptr<Tunnel> _tunnel;
  std::unique_ptr<pump::ReactorPump> _pump;
  std::atomic<int> _pumpErrors{0};
  int _fd = -1;
};

// A bulk echo both ways: every byte arrives, the kernel's large segments reached the stack
// whole (none were cut on the way) and the stack's segments left merged.
TEST_P(TunnelOffloadThroughTun, LargeSegmentsCrossTheStackWholeBothWays) {
  LoopbackTcpServer server(serveEcho);
  ASSERT_TRUE(server.ok());
  const IpAddress remote = GetParam() ? kRemote6 : kRemote4;
  auto fd = _tun->ns().socket(remote.isV4() ? AF_INET : AF_INET6, SOCK_STREAM);
  ASSERT_TRUE(fd) << fd.error().message();
  _fd = *fd;
  ASSERT_TRUE(connectSocket(_fd, socketAddress(remote, server.port())));
  const auto data = pattern(4 << 20, 11);
  const auto result = exchange(_fd, data, /*halfClose=*/true);
  EXPECT_TRUE(result.sentAll);
  EXPECT_EQ(result.error, 0) << std::strerror(result.error);
  EXPECT_TRUE(result.endOfStream);
  ASSERT_EQ(result.received.size(), data.size());
  EXPECT_TRUE(result.received == data) << "bytes differ";

  const auto counts = _tunnel->offloadCounts();
  EXPECT_TRUE(counts.on);
  EXPECT_GT(counts.largeInbound, 0u) << "no large segment reached the stack whole";
  EXPECT_GT(counts.mergedOutbound, 0u) << "no segment of the stack left merged";
  EXPECT_EQ(_pumpErrors.load(), 0);
  EXPECT_TRUE(eventually([&] { return _tunnel->slots().live() == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Families, TunnelOffloadThroughTun, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "IPv6" : "IPv4"); });

}  // namespace
}  // namespace korvel::core::tunnel::e2e
