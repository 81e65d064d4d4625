#include "lib/runtime/udp_conn.h"

#include "lib/runtime/conn_errors.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/conn_test_support.h"
#include "lib/runtime/udp_dialer.h"
#include "lib/time/system_clock.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <asio/ip/udp.hpp>

#include <chrono>
#include <memory>
#include <string>

namespace korvel::runtime {
namespace {

using namespace std::chrono_literals;
using conntest::bytes;
using conntest::spawnOn;
using conntest::text;
using conntest::waitUntilParked;

asio::awaitable<Result<std::shared_ptr<DatagramConn>>> dialUdp(const UdpDialer* dialer,
                                                                std::string address) {
  co_return co_await dialer->dial({}, std::move(address));
}

asio::awaitable<IoResult> writeText(std::shared_ptr<DatagramConn> conn, std::string data) {
  const auto payload = bytes(data);
  co_return co_await conn->write(payload);
}

asio::awaitable<Result<std::vector<std::byte>>> readWhole(std::shared_ptr<DatagramConn> conn) {
  co_return co_await conn->readDatagram();
}

asio::awaitable<IoResult> readInto(std::shared_ptr<DatagramConn> conn, std::size_t size) {
  std::vector<std::byte> buffer(size);
  co_return co_await conn->read(buffer);
}

// A UDP peer on a loopback address, served with blocking calls from the test thread.
struct UdpPeer {
  asio::io_context io;
  asio::ip::udp::socket socket{io};

  bool open(const std::string& host) {
    std::error_code ec;
    const asio::ip::udp::endpoint at(asio::ip::make_address(host), 0);
    socket.open(at.protocol(), ec);
    if (!ec) socket.bind(at, ec);
    return !ec;
  }
  std::string address() const {
    const auto at = socket.local_endpoint();
    return joinHostPort(at.address().to_string(), std::to_string(at.port()));
  }
};

Result<std::shared_ptr<DatagramConn>> dialNow(Runtime& rt, const UdpDialer& dialer,
                                              const std::string& address) {
  auto dial = spawnOn(rt, dialUdp(&dialer, address));
  if (!dial.waitDone()) return Error::make(ErrorKind::other, "dial hung");
  return dial.value();
}

class UdpConnTest : public ::testing::TestWithParam<const char*> {
 protected:
  Runtime rt{time::SystemClock::instance(), Runtime::Options{.threads = 2}};
  UdpDialer dialer{rt};
};

INSTANTIATE_TEST_SUITE_P(Loopback, UdpConnTest, ::testing::Values("127.0.0.1", "::1"));

TEST_P(UdpConnTest, DatagramsKeepTheirBoundaries) {
  UdpPeer peer;
  if (!peer.open(GetParam())) GTEST_SKIP() << "no loopback address " << GetParam();
  auto dialled = dialNow(rt, dialer, peer.address());
  ASSERT_TRUE(dialled.ok()) << dialled.error();
  auto conn = *dialled;
  EXPECT_EQ(conn->remoteAddress().toString(), peer.address());
  EXPECT_EQ(conn->remoteAddress().network(), "udp");
  ASSERT_NE(conn->as<DatagramReader>(), nullptr);
  ASSERT_NE(conn->as<RawSocketAccess>(), nullptr);
  EXPECT_EQ(conn->as<HalfCloser>(), nullptr);

  auto write = spawnOn(rt, writeText(conn, "query"));
  ASSERT_TRUE(write.waitDone());
  ASSERT_TRUE(write.value().ok());
  std::string got(64, '\0');
  asio::ip::udp::endpoint from;
  got.resize(peer.socket.receive_from(asio::buffer(got), from));
  EXPECT_EQ(got, "query");
  EXPECT_EQ(from.port(), conn->localAddress().port());

  peer.socket.send_to(asio::buffer(std::string("first answer")), from);
  peer.socket.send_to(asio::buffer(std::string("second answer")), from);
  auto whole = spawnOn(rt, readWhole(conn));
  ASSERT_TRUE(whole.waitDone());
  ASSERT_TRUE(whole.value().ok());
  EXPECT_EQ(text(*whole.value()), "first answer");
  auto cut = spawnOn(rt, readInto(conn, 6));
  ASSERT_TRUE(cut.waitDone());
  EXPECT_EQ(cut.value().bytes, 6u) << "read() cuts a datagram to the buffer";
  conn->close();
}

TEST_P(UdpConnTest, APeerThatIsNotThereIsRefused) {
  std::string address;
  {
    UdpPeer gone;
    if (!gone.open(GetParam())) GTEST_SKIP() << "no loopback address " << GetParam();
    address = gone.address();
  }
  auto dialled = dialNow(rt, dialer, address);
  ASSERT_TRUE(dialled.ok()) << "opening a datagram socket asks nothing of the peer";
  auto conn = *dialled;
  auto write = spawnOn(rt, writeText(conn, "anyone?"));
  ASSERT_TRUE(write.waitDone());
  auto read = spawnOn(rt, readWhole(conn));
  ASSERT_TRUE(read.waitDone());
  EXPECT_TRUE(is(read.value().error(), ErrorKind::refused)) << read.value().error();
  conn->close();
}

TEST_P(UdpConnTest, CloseFromAnotherThreadUnblocksARead) {
  UdpPeer peer;
  if (!peer.open(GetParam())) GTEST_SKIP() << "no loopback address " << GetParam();
  auto conn = *dialNow(rt, dialer, peer.address());
  auto read = spawnOn(rt, readWhole(conn));
  ASSERT_TRUE(waitUntilParked(*conn, 1, 0));
  EXPECT_TRUE(conn->close().ok());
  ASSERT_TRUE(read.waitDone());
  EXPECT_TRUE(is(read.value().error(), closedError()));
}

TEST(UdpConnDeadlineTest, ReadDeadlineOnVirtualTime) {
  time::VirtualClock clock;
  Runtime rt{clock};
  UdpPeer peer;
  ASSERT_TRUE(peer.open("127.0.0.1"));
  UdpDialer dialer{rt};
  auto dial = spawnOn(rt, dialUdp(&dialer, peer.address()));
  clock.runUntilIdle();
  ASSERT_TRUE(dial.done());
  auto conn = *dial.value();

  auto read = spawnOn(rt, readWhole(conn));
  ASSERT_TRUE(conn->setReadDeadline(clock.now() + 2s).ok());
  clock.advance(1s);
  ASSERT_TRUE(conn->setReadDeadline(clock.now() + 2s).ok());
  clock.advance(1500ms);
  EXPECT_FALSE(read.done()) << "the deadline was moved later";
  clock.advance(500ms);
  ASSERT_TRUE(read.done());
  EXPECT_TRUE(is(read.value().error(), ErrorKind::ioTimeout));
  conn->close();
  clock.runUntilIdle();
}

}  // namespace
}  // namespace korvel::runtime
