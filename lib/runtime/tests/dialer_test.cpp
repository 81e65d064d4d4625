#include "lib/runtime/dialer.h"

#include "lib/runtime/datagram_conn.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/conn_test_support.h"
#include "lib/time/system_clock.h"

#include <gtest/gtest.h>

#include <asio/ip/udp.hpp>

#include <memory>
#include <string>

namespace korvel::runtime {
namespace {

using conntest::spawnOn;

asio::awaitable<Result<std::shared_ptr<Conn>>> dialWith(Dialer* dialer, std::string network,
                                                        std::string address) {
  co_return co_await dialer->dial({}, std::move(network), std::move(address));
}

class SocketDialerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    acceptor.open(asio::ip::tcp::v4());
    acceptor.bind({asio::ip::make_address("127.0.0.1"), 0});
    acceptor.listen();
    udpPeer.open(asio::ip::udp::v4());
    udpPeer.bind({asio::ip::make_address("127.0.0.1"), 0});
  }

  Result<std::shared_ptr<Conn>> dial(const std::string& network, const std::string& address) {
    auto dial = spawnOn(rt, dialWith(&dialer, network, address));
    if (!dial.waitDone()) return Error::make(ErrorKind::other, "dial hung");
    return dial.value();
  }
  std::string tcpAddress() const {
    return "127.0.0.1:" + std::to_string(acceptor.local_endpoint().port());
  }
  std::string udpAddress() const {
    return "127.0.0.1:" + std::to_string(udpPeer.local_endpoint().port());
  }

  Runtime rt{time::SystemClock::instance(), Runtime::Options{.threads = 2}};
  SocketDialer dialer{rt};
  asio::io_context peerIo;
  asio::ip::tcp::acceptor acceptor{peerIo};
  asio::ip::udp::socket udpPeer{peerIo};
};

TEST_F(SocketDialerTest, NetworkNamesChooseProtocolAndFamily) {
  for (const char* network : {"tcp", "tcp4"}) {
    auto conn = dial(network, tcpAddress());
    ASSERT_TRUE(conn.ok()) << network << ": " << conn.error();
    EXPECT_EQ((*conn)->remoteAddress().network(), "tcp");
    EXPECT_NE((*conn)->as<HalfCloser>(), nullptr);
    (*conn)->close();
  }
  for (const char* network : {"udp", "udp4"}) {
    auto conn = dial(network, udpAddress());
    ASSERT_TRUE(conn.ok()) << network << ": " << conn.error();
    EXPECT_NE(dynamic_cast<DatagramConn*>(conn->get()), nullptr);
    EXPECT_NE((*conn)->as<DatagramReader>(), nullptr);
    (*conn)->close();
  }
}

TEST_F(SocketDialerTest, AnAddressOutsideTheFamilyOrAnUnknownNetworkFails) {
  EXPECT_TRUE(is(dial("tcp6", tcpAddress()).error(), ErrorKind::noSuchHost));
  EXPECT_TRUE(is(dial("udp6", udpAddress()).error(), ErrorKind::noSuchHost));
  EXPECT_TRUE(is(dial("sctp", tcpAddress()).error(), ErrorKind::invalidArgument));
}

}  // namespace
}  // namespace korvel::runtime
