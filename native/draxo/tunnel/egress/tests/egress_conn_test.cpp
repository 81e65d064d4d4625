/*
 * Runs EgressConn over pipes with a real tracker on a virtual clock, so silences of seconds are
 * stepped through by hand. Reports are seen only through the tracker's verdict. Each test
 * therefore marks IPv4 as working first, since IPv6 cannot go down otherwise, and then brings up
 * to three IPv6 failures, the number a verdict needs.
 */
#include "native/draxo/tunnel/egress/egress_conn.h"

#include "lib/runtime/pipe.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tests/runtime_test_support.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel::core::tunnel {
namespace {

using namespace std::chrono_literals;
using runtime::testing::start;

// Ends only when a read fails, which is why the fixture closes the peers and runs the clock once
// more on teardown.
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

// Goes through plain read(), not the connection's own readDatagram().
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
    // A fatal assertion here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(done.value() && *done.value());
  }
  ~EgressConnTest() override {
    for (auto& p : peers) (void)p->close();
    clock.runUntilIdle();
  }

  // Declared before the runtime and the tracker because both are built on it, and so destroyed
  // after them.
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  std::shared_ptr<EgressTracker> tracker = std::make_shared<EgressTracker>(clock);
  std::vector<std::shared_ptr<runtime::Conn>> peers;
};

// How one flow's datagrams go out: the times of its writes after the first (which is at 0).
struct silenceCase {
  const char* name;
  // Offsets from the first write, not gaps, in ascending order: {1s, 3001ms} advances the clock by
  // 1000 ms and then 2001 ms.
  std::vector<time::Duration> later;
  bool reportsFailure;
};

class EgressConnSilence : public EgressConnTest, public ::testing::WithParamInterface<silenceCase> {};

TEST_P(EgressConnSilence, ReportsAFailureOnlyAfterEnoughUnansweredDatagrams) {
  tracker->observe(false, true);  // IPv4 works, so IPv6 failures can take IPv6 down
  for (int flow = 0; flow < EgressTracker::kDownAfterFailures; ++flow) {
    // If a flow reported twice, the second flow would already bring the third failure, and this
    // check would fail at flow 2.
    EXPECT_FALSE(tracker->down(true)) << "flow " << flow << ": one report per flow at most";
    auto conn = silentRemote(true);
    write(conn);
    time::Duration at{};
    for (time::Duration next : GetParam().later) {
      clock.advance(next - at);
      at = next;
      write(conn);
    }
  }
  EXPECT_EQ(tracker->down(true), GetParam().reportsFailure);
  EXPECT_FALSE(tracker->down(false));
}

// The cases separate the two conditions: two datagrams over ten seconds are too few, six at once
// are too quick, and a third at exactly 3 s is still not late. With five datagrams it is the last,
// at 4 s, that reports.
INSTANTIATE_TEST_SUITE_P(
    Table, EgressConnSilence,
    ::testing::Values(silenceCase{"FiveDatagramsOverFourSeconds", {1s, 2s, 3s, 4s}, true},
                      silenceCase{"TwoDatagramsOverTenSeconds", {10s}, false},
                      silenceCase{"ThreeDatagramsWithinThreeSeconds", {1500ms, 3s}, false},
                      silenceCase{"TheThirdJustPastThreeSeconds", {1s, 3001ms}, true},
                      silenceCase{"ManyDatagramsAtOnce", {0s, 0s, 0s, 0s, 0s}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EgressConnTest, AnAnsweredFlowNeverReportsAFailure) {
  tracker->observe(false, true);
  for (int flow = 0; flow < EgressTracker::kDownAfterFailures; ++flow) {
    auto ends = runtime::makePipe(rt);
    peers.push_back(ends.second);
    auto conn = std::make_shared<EgressConn>(ends.first, tracker, true, clock);
    // The reply is read before the flow writes anything, so the replied flag is already set when
    // the writes are judged.
    auto reading = start(rt, readDatagram(conn));
    auto answering = start(rt, writeDatagram(ends.second));
    clock.runUntilIdle();
    ASSERT_TRUE(reading.value() && *reading.value());
    rt.spawn(drain(ends.second));
    write(conn);
    // The third write comes 4 s after the first, enough for a failure report on both count and
    // time; only the earlier reply prevents it.
    clock.advance(4s);
    write(conn);
    write(conn);
  }
  EXPECT_FALSE(tracker->down(true));
}

TEST_F(EgressConnTest, ALateFirstAnswerReportsTheFamilyWorking) {
  tracker->observe(false, true);
  // No time needs to pass between these: three failures at the same instant all lie within the
  // window.
  for (int i = 0; i < EgressTracker::kDownAfterFailures; ++i) tracker->observe(true, false);
  ASSERT_TRUE(tracker->down(true));
  auto ends = runtime::makePipe(rt);
  peers.push_back(ends.second);
  auto conn = std::make_shared<EgressConn>(ends.first, tracker, true, clock);
  // The flow never writes; its first successful read alone reports the success that lifts the
  // verdict.
  auto reading = start(rt, readDatagram(conn));
  auto answering = start(rt, writeDatagram(ends.second));
  clock.runUntilIdle();
  ASSERT_TRUE(reading.value() && *reading.value());
  EXPECT_FALSE(tracker->down(true));
}

}  // namespace
}  // namespace korvel::core::tunnel
