// The tunnel quality monitor on virtual time over the fake runner's Draxo channel: its 60 s
// polls, the quality reports (about 120 s after start, then every 900 s, a final one) with
// their process-wide limits, carrier changes and their causes, the session byte totals and
// the connect stages.

#include "app/services/quality/events/tunnel_quality_monitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/protocols/draxo_vpn_protocol.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
using json::Json;
using testing::fakes::FakeRunner;
using testing::fakes::Reply;

// Plays whole sessions against a scripted core: a test sets the core's next reply, advances
// virtual time across a poll, and looks at the events the monitor sent, each kept with its time.
// The reply has to be set before the advance, because a poll reads whatever is current at that
// moment. finish() takes one more reading, so a reply set just before it also counts. The limits
// on reports and changes belong to the process, not to a monitor: they are reset around each test,
// and within a test they carry over from one monitor to the next.
struct Sent {
  std::string name;
  Json props;
  time::Duration at;  // since the test began
};

// What the core reports, written as the core writes its reply.
struct Core {
  // Running totals of one tunnel generation, not amounts per poll.
  std::int64_t rx = 0;
  std::int64_t tx = 0;
  std::int64_t carriers = 2;
  std::int64_t rehomed = 0;
  std::optional<std::string> lastError;
  // Tells a restart from a broken counter: totals that fall are fine with a new generation and
  // spoil the byte count with the same one.
  std::optional<std::string> generation = "gen-1";
  std::optional<Json> stages = Json{{"connected_ms", 700}, {"first_dns_ms", 90}, {"first_flow_ms", 150}};
  bool live = true;

  std::string text() const {
    // A single session carries all the bytes, so its values are the totals the monitor works with.
    Json sessions = Json::array({Json{{"flows", 2}, {"wire_received_bytes", rx}, {"wire_sent_bytes", tx},
                                      {"rtt_ms", 0}, {"srtt_ms", 0}}});
    Json carrierList = Json::array();
    for (std::int64_t i = 0; i < carriers; ++i) {
      // Round-trip times differ by slot, 40 ms and 41 ms for two carriers, which is where the
      // expected rtt_p50_ms of 40 comes from.
      carrierList.push_back(Json{{"slot", i}, {"stalled", false}, {"stall_ms", 0}, {"rtt_ms", 40 + i}, {"srtt_ms", 38},
                                 {"kernel_retrans", 0}, {"kernel_rtt_ms", 0}});
    }
    Json metrics{{"sessions", sessions},
                 {"transport", Json{{"tcp_retransmits", 0}}},
                 {"pool", Json{{"stall_count", 0}, {"stall_max_ms", 0}, {"rehomed_flows", rehomed},
                               {"carriers", carrierList}}}};
    Json reply{{"live", live}, {"metrics", metrics.dump()}};
    // An unset optional leaves its key out instead of writing null. The stages, like the metrics,
    // are JSON text within the reply.
    if (stages) reply["stages"] = stages->dump();
    reply["link_drops"] = 0;
    // The same number sets the length of the list above, so the two places agree on the carriers.
    reply["carriers"] = carriers;
    if (lastError) reply["last_error"] = *lastError;
    if (generation) reply["tunnel_generation"] = *generation;
    return reply.dump();
  }
};

class TunnelQualityMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DraxoVPNProtocol::configure({&runner.appMessenger(), &clock});
    // Reports sent by an earlier test in the same process would otherwise use up this test's
    // allowance.
    TunnelQualityMonitor::resetProcessLimits();
    start = clock.now();
    // Puts the default core in place, so a test that sets no reply still gets a valid one.
    coreSays(core);
  }
  void TearDown() override { TunnelQualityMonitor::resetProcessLimits(); }

  // The reply is turned into text here. Changing core afterwards has no effect on the runner until
  // this is called again.
  void coreSays(const Core& reported) {
    core = reported;
    runner.draxo.setDefault("qualityMetrics", Reply::value(reported.text()));
  }

  std::unique_ptr<TunnelQualityMonitor> make() {
    // With read and now left empty, the monitor polls through the Draxo channel, which the call
    // counts below rely on, and its windows follow the virtual clock. The network is asked for at
    // call time, so a test can switch it in mid-session.
    return std::make_unique<TunnelQualityMonitor>(TunnelQualityMonitor::Functions{
        .send =
            [this](std::string name, Json props) {
              // Stamped when the event is handed over, which makes the gaps between events exact
              // in virtual time.
              sent.push_back({std::move(name), std::move(props), clock.now() - start});
              return async::makeReadyFuture();
            },
        .read = nullptr,
        .now = nullptr,
        .network = [this] { return async::makeReadyFuture(network); },
    });
  }

  template <class T>
  T settle(async::Task<T> task) {
    async::Future<T> f = task.future();
    // Virtual time moves while waiting, up to 10 s but no further than needed; tests that measure
    // a duration depend on that.
    executor.advanceUntil([&] { return f.isReady(); }, 10s);
    EXPECT_TRUE(f.isReady());
    return f.value();
  }
  void settle(async::Task<void> task) {
    async::Future<void> f = task.future();
    executor.advanceUntil([&] { return f.isReady(); }, 10s);
    EXPECT_TRUE(f.isReady());
  }

  // Returns copies in sending order, so a result taken earlier does not grow when more events are
  // sent.
  std::vector<Sent> named(const std::string& name) const {
    std::vector<Sent> out;
    for (const Sent& s : sent) {
      if (s.name == name) out.push_back(s);
    }
    return out;
  }

  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  async::Executor::Scope scope{executor};
  FakeRunner runner{executor};
  Core core;
  std::optional<std::string> network = "wifi";
  std::vector<Sent> sent;
  time::MonoTime start;
};

TEST_F(TunnelQualityMonitorTest, ASessionOf90SecondsSendsOneFinalReportWithTheSessionBytes) {
  auto monitor = make();
  monitor->start("svc-1");
  coreSays({.rx = 400000, .tx = 100000});
  executor.advance(60s);
  EXPECT_EQ(runner.draxo.callCount("qualityMetrics"), 1u) << "the first sample a minute after start";
  executor.advance(30s);
  // This reading is taken by finish(), 30 s after the poll. It supplies the byte totals and the
  // error text behind the "network" code, and the missing stages do no harm.
  coreSays({.rx = 1400000, .tx = 700000, .lastError = "draxo error 9: link", .stages = std::nullopt});
  const std::optional<TunnelQualityEnd> end = settle(monitor->finish());
  ASSERT_TRUE(end);
  EXPECT_EQ(end->lastErrorCode, "network");
  EXPECT_FALSE(monitor->watching());

  const std::vector<Sent> reports = named("tunnel_quality");
  ASSERT_EQ(reports.size(), 1u);
  const Json& props = reports[0].props;
  EXPECT_EQ(props["service_id"], "svc-1");
  EXPECT_EQ(props["protocol"], "korvel-draxo");
  EXPECT_EQ(props["network"], "wifi");
  EXPECT_EQ(props["final"], true);
  // The session ended before the first report was due at 120 s, so the final one covers all of it:
  // 60 s + 30 s.
  EXPECT_EQ(props["window_sec"], 90);
  EXPECT_EQ(props["carriers"], 2);
  EXPECT_EQ(props["rtt_p50_ms"], 40);
  // 1400000 bytes received round to 1 MiB, 700000 sent to 1 MiB, and they come last.
  EXPECT_EQ(props["rx_bytes"], 1048576);
  // 700000 / 1048576 is about 0.67, so the totals are rounded to the nearest MiB and not cut off,
  // which would give 0.
  EXPECT_EQ(props["tx_bytes"], 1048576);
  std::vector<std::string> keys;
  for (const auto& [key, value] : props.items()) keys.push_back(key);
  // Must stop the test here: with fewer than two keys the unsigned size() - 2 below would wrap
  // around.
  ASSERT_GE(keys.size(), 3u);
  EXPECT_EQ(keys[0], "service_id");
  EXPECT_EQ(keys[keys.size() - 2], "rx_bytes");
  EXPECT_EQ(keys.back(), "tx_bytes");
  EXPECT_TRUE(named("carrier_rehome").empty());
}

TEST_F(TunnelQualityMonitorTest, ReportsComeAt120SecondsThenEvery900AndAtMostFourAnHour) {
  auto monitor = make();
  monitor->start("svc-1");
  // 63 minutes are 3780 s, one poll past the last expected report at 3720 s.
  for (int minute = 1; minute <= 63; ++minute) {
    coreSays({.rx = minute * 1000, .tx = minute * 500});
    executor.advance(60s);
  }
  std::vector<long long> at;
  for (const Sent& s : named("tunnel_quality")) {
    at.push_back(std::chrono::duration_cast<std::chrono::seconds>(s.at).count());
    EXPECT_EQ(s.props["final"], false);
    EXPECT_FALSE(s.props.contains("rx_bytes")) << "a periodic report carries no byte totals";
  }
  // Five reports fit the limit of four an hour because the fifth comes 3720 - 120 = 3600 s after
  // the first, which has then left the hour.
  EXPECT_EQ(at, (std::vector<long long>{120, 1020, 1920, 2820, 3720}));
  EXPECT_EQ(named("tunnel_quality")[1].props["window_sec"], 900);

  // A fifth report within the hour of four is held back: the window grows until it may go.
  monitor->stop();
  // Forgets the five reports above, so the sessions below start with the full allowance.
  TunnelQualityMonitor::resetProcessLimits();
  sent.clear();
  auto second = make();
  // Five sessions of 90 s take 450 s, well within an hour. Each would send one final report, so
  // the limit alone explains the missing fifth.
  for (int session = 0; session < 5; ++session) {
    second->start("svc-2");
    executor.advance(60s);
    executor.advance(30s);
    settle(second->finish());
  }
  EXPECT_EQ(named("tunnel_quality").size(), 4u) << "the fifth session within the hour sends none";
}

TEST_F(TunnelQualityMonitorTest, CarriersLostAndBackAreOneChangeWithItsGapAndCause) {
  auto monitor = make();
  monitor->start("svc-1");
  coreSays({.carriers = 2});
  // The first poll sets the level of two carriers that later polls are compared with.
  executor.advance(60s);
  // The cause is taken from the error seen at the loss. The next reply carries no error, and the
  // change still comes out as "rto".
  coreSays({.carriers = 0, .lastError = "read: connection reset"});
  executor.advance(60s);
  coreSays({.carriers = 0});
  executor.advance(60s);
  EXPECT_TRUE(named("carrier_rehome").empty()) << "no change while the carriers are gone";
  coreSays({.carriers = 2});
  executor.advance(60s);
  const std::vector<Sent> changes = named("carrier_rehome");
  ASSERT_EQ(changes.size(), 1u);
  // The gap runs from the poll that first saw no carriers, at 120 s, to the one that saw them
  // back, at 240 s. It is measured between polls, hence 120000 ms.
  EXPECT_EQ(changes[0].props, (Json{{"service_id", "svc-1"}, {"protocol", "korvel-draxo"}, {"cause", "rto"},
                                    {"gap_ms", 120000}, {"count", 1}, {"network", "wifi"}}));
}

TEST_F(TunnelQualityMonitorTest, ARestartAddsTheNewTunnelsBytesAndReportsChangesOnceAMinute) {
  auto monitor = make();
  monitor->start("svc-1");
  coreSays({.rx = 900000});
  executor.advance(60s);
  // The core restarted the tunnel: its counters start again; no error code, no known network
  // before this one.
  coreSays({.rx = 300000, .generation = "gen-2"});
  executor.advance(60s);
  ASSERT_EQ(named("carrier_rehome").size(), 1u);
  EXPECT_EQ(named("carrier_rehome")[0].props["cause"], "other");

  // Another restart on another network.
  network = "ethernet";
  // The byte count equals that of gen-2, so the generation is the one sign that these 300000 bytes
  // are new.
  coreSays({.rx = 300000, .lastError = "draxo error 14", .generation = "gen-3"});
  executor.advance(60s);
  std::vector<Sent> changes = named("carrier_rehome");
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].props["cause"], "network_change") << "ethernet after wifi";
  EXPECT_EQ(changes[1].props["network"], "ethernet");
  // The second change comes exactly 60 s after the first and is let through, so the limit does not
  // include its own end.
  EXPECT_EQ(changes[1].at - changes[0].at, 60s);

  executor.advance(20s);
  coreSays({.rx = 320000, .lastError = "draxo error 14", .generation = "gen-3"});
  settle(monitor->finish());
  const std::vector<Sent> reports = named("tunnel_quality");
  ASSERT_FALSE(reports.empty());
  // 900000 + 300000 + 300000 + 20000 bytes: each generation counted in full.
  EXPECT_EQ(reports.back().props["rx_bytes"], 1048576);
  EXPECT_EQ(reports.back().props["final"], true);

  // A new session 50 s after the last change report: its change waits (and ends with it).
  auto next = make();
  // The last change went out at 180 s and this session starts at 200 s. It ends at 230 s, before
  // any poll, so finish() itself finds the rehomed flow, 50 s after that change.
  next->start("svc-1");
  executor.advance(30s);
  coreSays({.rehomed = 1});
  settle(next->finish());
  EXPECT_EQ(named("carrier_rehome").size(), 2u);

  // A minute after the last one, the next session's change goes out.
  auto third = make();
  third->start("svc-1");
  // Brings the time to 240 s, 60 s after the last change sent. A new monitor has to wait this long
  // too, because the limit is shared.
  executor.advance(10s);
  coreSays({.rehomed = 2});
  settle(third->finish());
  changes = named("carrier_rehome");
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[2].props["cause"], "stall");
  EXPECT_EQ(changes[2].at - changes[1].at, 60s);
}

TEST_F(TunnelQualityMonitorTest, BytesThatFellLeaveTheTotalsOutOfTheFinalReport) {
  auto monitor = make();
  monitor->start("svc-1");
  coreSays({.rx = 800000, .tx = 800000});
  executor.advance(60s);
  // Received bytes fall from 800000 to 700000 within one generation. Sent bytes still rise, but
  // both totals are left out together, while the report itself is sent.
  coreSays({.rx = 700000, .tx = 900000});
  executor.advance(30s);
  settle(monitor->finish());
  const std::vector<Sent> reports = named("tunnel_quality");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_FALSE(reports[0].props.contains("rx_bytes"));
  EXPECT_FALSE(reports[0].props.contains("tx_bytes"));
}

TEST_F(TunnelQualityMonitorTest, NothingWatchedOrNothingServedMeansNothingSent) {
  auto monitor = make();
  EXPECT_FALSE(settle(monitor->finish())) << "finish without start";
  EXPECT_EQ(runner.draxo.callCount("qualityMetrics"), 0u);

  // A runner without the method: sampling stops for the session; the next start tries again.
  runner.draxo.setDefault("qualityMetrics", Reply::notImplemented());
  monitor->start("svc-1");
  // Three polls would fit into 180 s; the single call shows that a missing method ends the polling
  // and is not retried each minute.
  executor.advance(180s);
  EXPECT_EQ(runner.draxo.callCount("qualityMetrics"), 1u);
  const std::optional<TunnelQualityEnd> end = settle(monitor->finish());
  ASSERT_TRUE(end) << "the session still finishes";
  EXPECT_TRUE(sent.empty()) << "no sample, no report";
  monitor->start("svc-1");
  executor.advance(60s);
  // The count rises from 1 to 2, so finish() made no call of its own after sampling had stopped.
  EXPECT_EQ(runner.draxo.callCount("qualityMetrics"), 2u);

  // A core that calls the tunnel not live, and one that does not answer within 3 s.
  coreSays({.live = false});
  // Starts over without finish(). One more call in the next 60 s shows that the new session
  // replaces the old one and does not poll beside it.
  monitor->start("svc-1");
  executor.advance(60s);
  EXPECT_EQ(runner.draxo.callCount("qualityMetrics"), 3u);
  runner.draxo.setDefault("qualityMetrics", Reply::after(4s, Reply::value(core.text())));
  executor.advance(60s);
  settle(monitor->finish());
  EXPECT_TRUE(named("tunnel_quality").empty());
}

TEST_F(TunnelQualityMonitorTest, ConnectStagesWaitASecondForTheFirstFlowAndDns) {
  auto monitor = make();
  // The first reply has a DNS time of -1 and no flow time, so the stages count as incomplete and
  // are read again. The scripted replies are used up in order, one per reading.
  runner.draxo.script("qualityMetrics",
                      {Reply::value(Core{.stages = Json{{"connected_ms", 700}, {"first_dns_ms", -1}}}.text()),
                       Reply::value(Core{}.text())});
  const time::MonoTime asked = clock.now();
  // The core's connected_ms comes out under the name first_byte_ms; the other two keep their
  // names.
  EXPECT_EQ(settle(monitor->connectStages()),
            (std::map<std::string, std::int64_t>{{"first_byte_ms", 700}, {"first_dns_ms", 90}, {"first_flow_ms", 150}}));
  EXPECT_EQ(clock.now() - asked, 1s);

  // Without a second reading the first one's stages stand.
  runner.draxo.script("qualityMetrics",
                      {Reply::value(Core{.stages = Json{{"connected_ms", 500}}}.text()), Reply::error("BROKEN")});
  EXPECT_EQ(settle(monitor->connectStages()), (std::map<std::string, std::int64_t>{{"first_byte_ms", 500}}));
  // A null reply holds no stages at all: the result is an empty map, not an error.
  runner.draxo.script("qualityMetrics", {Reply::value(nullptr)});
  EXPECT_TRUE(settle(monitor->connectStages()).empty());
}

}  // namespace
}  // namespace korvel::app
