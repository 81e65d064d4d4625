#include "native/draxo/tunnel/egress/egress_conn.h"

#include "lib/runtime/pipe.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

namespace korvel::core::tunnel {
namespace {

using namespace std::chrono_literals;
using runtime::testing::start;

asio::awaitable<void> drain(std::shared_ptr<runtime::Conn> conn) {
  std::vector<std::byte> buffer(64);
  for (;;) {
    auto r = co_await conn->read(buffer);
    if (r.error) co_return;
  }
}

asio::awaitable<bool> writeDatagram(std::shared_ptr<runtime::Conn> conn) {
  std::vector<std::byte> datagram(8, std::byte{1});
  auto r = co_await conn->write(datagram);
  co_return !r.error;
}

asio::awaitable<bool> readDatagram(std::shared_ptr<runtime::Conn> conn) {
  std::vector<std::byte> buffer(64);
  auto r = co_await conn->read(buffer);
  co_return !r.error;
}

class EgressConnTest : public ::testing::Test {
 protected:
  // A remote connection whose peer reads everything and never answers.
  std::shared_ptr<runtime::Conn> silentRemote(bool v6) {
    auto ends = runtime::makePipe(rt);
    peers.push_back(ends.second);
    rt.spawn(drain(ends.second));
    return std::make_shared<EgressConn>(ends.first, tracker, v6, clock);
  }
  void write(const std::shared_ptr<runtime::Conn>& conn) {
    auto done = start(rt, writeDatagram(conn));
    clock.runUntilIdle();
    ASSERT_TRUE(done.value() && *done.value());
  }
  ~EgressConnTest() override {
    for (auto& p : peers) (void)p->close();
    clock.runUntilIdle();
  }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  std::shared_ptr<EgressTracker> tracker = std::make_shared<EgressTracker>(clock);
  std::vector<std::shared_ptr<runtime::Conn>> peers;
};

TEST_F(EgressConnTest, UnansweredDatagramsReportAFailureOncePerConnection) {
  for (int flow = 0; flow < EgressTracker::kDownAfterFailures; ++flow) {
    EXPECT_FALSE(tracker->down(true)) << "flow " << flow;
    auto conn = silentRemote(true);
    write(conn);
    write(conn);
    clock.advance(3s);
    write(conn);  // the third, 3 s after the first: a failure
    write(conn);  // no second report for the same connection
  }
  EXPECT_TRUE(tracker->down(true));
  EXPECT_FALSE(tracker->down(false));
}

TEST_F(EgressConnTest, DatagramsAnsweredOrTooSoonReportNoFailure) {
  for (int flow = 0; flow < EgressTracker::kDownAfterFailures; ++flow) {
    auto conn = silentRemote(false);
    for (int i = 0; i < 5; ++i) write(conn);  // all within the first 3 s
  }
  EXPECT_FALSE(tracker->down(false));
}

TEST_F(EgressConnTest, AReplyReportsTheFamilyWorking) {
  for (int i = 0; i < EgressTracker::kDownAfterFailures; ++i) tracker->reportFailure(false);
  ASSERT_TRUE(tracker->down(false));
  auto ends = runtime::makePipe(rt);
  peers.push_back(ends.second);
  auto conn = std::make_shared<EgressConn>(ends.first, tracker, false, clock);
  auto reading = start(rt, readDatagram(conn));
  auto answering = start(rt, writeDatagram(ends.second));
  clock.runUntilIdle();
  ASSERT_TRUE(reading.value() && *reading.value());
  EXPECT_FALSE(tracker->down(false));
}

}  // namespace
}  // namespace korvel::core::tunnel
