// The speed test runner on virtual time with scripted probes, download and lease calls: the
// checks before a lease, the latency phase's limits, the lease time-out and its grace, the
// release on every way out, cancelling, the outcome table and the event's properties.

#include "app/services/quality/speed/speed_test_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/services/speed_test/tests/speed_test_support.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/http/http_exception.h"
#include "platform/toolkit/http/response.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using namespace speed_testing;

// The budget is dereferenced without a check, so only a trigger and network pair that has one may
// be used here; wifi has one for both triggers. The request id goes with the agent trigger alone,
// which is what lets the tests below tell requested and automatic events apart.
SpeedTestRequest wifiRequest(SpeedTestTrigger trigger = SpeedTestTrigger::automatic) {
  return {.trigger = trigger,
          .serviceId = "42",
          .protocol = "wireguard",
          .networkType = "wifi",
          .region = "de-fra",
          .budget = *SpeedTestBudget::forTrigger(trigger, "wifi"),
          .requestId = trigger == SpeedTestTrigger::agent ? std::optional<std::int64_t>(7) : std::nullopt};
}

// The executor holds a reference to the clock and the scope one to the executor, so they must stay
// declared in this order. The scripts are shared pointers because scriptedOps takes them when the
// runner is built, and a test goes on changing them between runs of the same runner.
class SpeedTestRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MyAPI::reset();
    MyAPI::hooks().clock = &clock;
    // The clock hook has to be in place before the server clock is read. The lease reply is built
    // from the same virtual wall time, so its times agree with what the runner sees.
    readServerClock(clock);
    lease->reply = leaseReply(clock.wallNow());
  }
  // The hook points at this fixture's clock and must not outlive the test.
  void TearDown() override { MyAPI::reset(); }

  // Both callbacks read the fixture's members each time they are called, so a test can change them
  // before or during a run. An empty result means either that the runner gave no event or that it
  // did not finish; the expectation on isReady tells the two apart. The limit of 120 s is virtual
  // and lies well above the longest run here, 45 s.
  std::optional<json::Json> run(SpeedTestRunner& runner, SpeedTestRequest request = wifiRequest()) {
    async::Future<std::optional<json::Json>> f = runner.run(std::move(request), [this] { return current; },
                                                            [this] { return alive; })
                                                     .future();
    executor.advanceUntil([&] { return f.isReady(); }, 120s);
    EXPECT_TRUE(f.isReady());
    return f.isReady() ? f.value() : std::nullopt;
  }

  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  async::Executor::Scope scope{executor};
  std::shared_ptr<TransportScript> transport = std::make_shared<TransportScript>();
  std::shared_ptr<LeaseScript> lease = std::make_shared<LeaseScript>();
  std::shared_ptr<std::vector<json::Json>> recorded = std::make_shared<std::vector<json::Json>>();
  // Whether the caller still wants the result; once false, a run ends without a value and records
  // nothing.
  bool current = true;
  // Whether the tunnel is up; once false, a run ends with the reason "vpn_down".
  bool alive = true;
};

TEST_F(SpeedTestRunnerTest, ATestLeasesProbesDownloadsReleasesAndRecordsOneEvent) {
  // Six answers and two losses. Sorted, the answers are 40, 45, 50, 50, 55 and 60, whose middle is
  // 50, and two of eight lost makes 25 percent.
  transport->probes = {40, 60, 50, 45, std::nullopt, 55, 50, std::nullopt};
  SpeedTestRunner runner(scriptedOps(transport, lease, recorded));
  const std::optional<json::Json> props = run(runner);
  ASSERT_TRUE(props.has_value());
  ASSERT_EQ(recorded->size(), 1u);
  EXPECT_EQ((*recorded)[0], *props);

  EXPECT_EQ((*props)["service_id"], 42);
  EXPECT_EQ((*props)["protocol"], "wireguard");
  EXPECT_EQ((*props)["network"], "wifi");
  EXPECT_EQ((*props)["via"], "tunnel");
  EXPECT_EQ((*props)["trigger"], "auto");
  EXPECT_EQ((*props)["region"], "de-fra");
  EXPECT_EQ((*props)["result"], "ok");
  EXPECT_FALSE(props->contains("reason"));
  // The measured bytes are 65536 fewer than the 5242880 received, so the speed leaves out the
  // first 64 KiB while bytes_down counts everything. The division gives 20709.376, which is
  // rounded to a whole number.
  EXPECT_EQ((*props)["down_kbps"], 20709) << "5177344 bytes * 8 / 2000 ms";
  EXPECT_EQ((*props)["bytes_down"], 5242880);
  EXPECT_EQ((*props)["loss_pct"], 25) << "2 of 8 probes lost";
  EXPECT_EQ((*props)["rtt_ms"], 50);
  EXPECT_FALSE(props->contains("request_id"));

  ASSERT_EQ(lease->asked.size(), 1u);
  EXPECT_EQ(lease->asked[0].deviceId, "00112233445566778899aabbccddeeff") << "hyphens removed";
  EXPECT_EQ(lease->asked[0].region, "de-fra");
  EXPECT_EQ(lease->released, std::vector<std::string>{"0123456789abcdef0123456789abcdef"});
  EXPECT_EQ(transport->askedBytes, std::vector<std::int64_t>{5242880});
  ASSERT_EQ(transport->probeLimits.size(), 8u);
  // A probe's limit is 1.5 s at most; it gets shorter only when the latency phase has less time
  // left, as the next test shows.
  for (time::Duration limit : transport->probeLimits) EXPECT_LE(limit, 1500ms);
  EXPECT_GE(transport->closes, 1);
}

TEST_F(SpeedTestRunnerTest, TheLatencyPhaseEndsNineSecondsAfterTheStart) {
  // Every probe is lost and waits out its limit: 200 ms for the lease, then probes of 1.5 s
  // until 9 s, the last one shortened to what is left.
  transport->probes = {};
  SpeedTestRunner runner(scriptedOps(transport, lease, recorded));
  const std::optional<json::Json> props = run(runner);
  ASSERT_TRUE(props.has_value());
  // Five full probes end at 0.2 + 5 * 1.5 = 7.7 s, which leaves 9 - 7.7 = 1.3 s for the sixth.
  ASSERT_EQ(transport->probeLimits.size(), 6u);
  EXPECT_EQ(transport->probeLimits.back(), 1300ms);
  EXPECT_EQ((*props)["loss_pct"], 100);
  EXPECT_FALSE(props->contains("rtt_ms"));
  ASSERT_EQ(transport->deadlines.size(), 1u);
  EXPECT_EQ(transport->deadlines[0], 6s) << "the download gets what is left of 15 s";

  // A lease that took 9 s leaves no time for probes: no loss figure.
  transport->probeLimits.clear();
  // The phase is counted from the start of the run and not from the grant, so this lease uses all
  // of it up. With no probe sent there is nothing to divide by, and loss_pct is left out instead
  // of being 0 or 100. The download still runs.
  lease->delay = 9s;
  recorded->clear();
  const std::optional<json::Json> late = run(runner);
  ASSERT_TRUE(late.has_value());
  EXPECT_TRUE(transport->probeLimits.empty());
  EXPECT_FALSE(late->contains("loss_pct"));
  EXPECT_EQ((*late)["result"], "ok");
}

TEST_F(SpeedTestRunnerTest, NoLeaseIsAskedForWithoutATunnelOrAValidRegion) {
  SpeedTestRunner runner(scriptedOps(transport, lease, recorded));
  // With the tunnel down from the start the run ends before the lease call, and the result is
  // "no_vpn", not the "aborted" of a tunnel lost during a download.
  alive = false;
  std::optional<json::Json> props = run(runner);
  ASSERT_TRUE(props.has_value());
  EXPECT_EQ((*props)["result"], "no_vpn");
  EXPECT_EQ((*props)["reason"], "vpn_down");
  alive = true;

  // In turn: a leading digit, one character too many, a single letter and a capital. The last line
  // of the test shows that 25 characters still pass, so the upper limit is exact.
  for (const std::string& region : {std::string("1de"), std::string(26, 'a'), std::string("d"), std::string("De-fra")}) {
    SpeedTestRequest request = wifiRequest();
    request.region = region;
    props = run(runner, request);
    ASSERT_TRUE(props.has_value());
    EXPECT_EQ((*props)["result"], "no_lease") << region;
    EXPECT_EQ((*props)["reason"], "region_unknown") << region;
  }
  SpeedTestRequest none = wifiRequest();
  none.region.reset();
  props = run(runner, none);
  EXPECT_EQ((*props)["reason"], "region_unknown");
  // Checked once at the end, this covers the run without a tunnel and all the region runs above.
  EXPECT_TRUE(lease->asked.empty());
  EXPECT_TRUE(SpeedTestRunner::validRegion(std::string(25, 'a')));
}

TEST_F(SpeedTestRunnerTest, ALateLeaseTimesOutAndIsStillReleased) {
  // The lease arrives after the test has given up on it. The runner keeps waiting through a grace
  // period, since a lease it never took in could not be released; the run therefore ends at 20 s,
  // when the reply comes, and the open request needs no cancelling.
  lease->delay = 20s;
  SpeedTestRunner runner(scriptedOps(transport, lease, recorded));
  const std::optional<json::Json> props = run(runner);
  ASSERT_TRUE(props.has_value());
  EXPECT_EQ((*props)["result"], "timeout");
  EXPECT_EQ((*props)["reason"], "lease_timeout");
  EXPECT_EQ((*props)["elapsed_ms"], 20000) << "the grace wait took the late lease";
  EXPECT_EQ(lease->released.size(), 1u);
  EXPECT_FALSE(lease->cancelReason.has_value());

  // A lease request still open when the grace ends is cancelled.
  lease->delay = 10min;
  lease->released.clear();
  const std::optional<json::Json> never = run(runner);
  ASSERT_TRUE(never.has_value());
  EXPECT_EQ((*never)["reason"], "lease_timeout");
  // The wait for the lease and the grace end together at 45 s of virtual time. No grant came in by
  // then, so the request is cancelled and there is nothing to release.
  EXPECT_EQ((*never)["elapsed_ms"], 45000);
  EXPECT_EQ(lease->cancelReason, "speed_test_lease_timeout");
  EXPECT_TRUE(lease->released.empty());
}

TEST_F(SpeedTestRunnerTest, CancellingDuringTheDownloadAbortsAndReleases) {
  // Without a scripted download the transfer stays open until it is cancelled, so only the cancel
  // below can end this run early.
  transport->download.reset();
  SpeedTestRunner runner(scriptedOps(transport, lease, recorded));
  async::Future<std::optional<json::Json>> f =
      runner.run(wifiRequest(), [] { return true; }, [] { return true; }).future();
  // The latency phase is over after 9 s at the latest, so at 10 s the run is in its download.
  executor.advance(10s);
  ASSERT_TRUE(runner.running());
  runner.cancel();
  // Cancelling only asks the run to end. The future becomes ready later, after the transfer has
  // stopped and the lease has gone back, so the executor has to be driven on.
  executor.advanceUntil([&] { return f.isReady(); }, 30s);
  ASSERT_TRUE(f.isReady());
  ASSERT_TRUE(f.value().has_value());
  EXPECT_EQ((*f.value())["result"], "aborted");
  EXPECT_EQ((*f.value())["reason"], "cancelled");
  EXPECT_EQ(lease->released.size(), 1u);
  EXPECT_FALSE(runner.running());

  // The tunnel going down during the download.
  std::shared_ptr<TransportScript> second = std::make_shared<TransportScript>();
  second->download.reset();
  SpeedTestRunner other(scriptedOps(second, lease, recorded));
  bool up = true;
  async::Future<std::optional<json::Json>> g = other.run(wifiRequest(), [] { return true; }, [&] { return up; }).future();
  executor.advance(10s);
  // Nothing calls the runner here: it has to notice the change by asking the callback again while
  // the download is open. The reason then names the tunnel, where cancel() gave "cancelled".
  up = false;
  executor.advanceUntil([&] { return g.isReady(); }, 30s);
  ASSERT_TRUE(g.isReady());
  EXPECT_EQ((*g.value())["result"], "aborted");
  EXPECT_EQ((*g.value())["reason"], "vpn_down");
}

TEST_F(SpeedTestRunnerTest, NothingIsRecordedWhenTheCallerMovedOn) {
  SpeedTestRunner runner(scriptedOps(transport, lease, recorded));
  async::Future<std::optional<json::Json>> f =
      runner.run(wifiRequest(), [this] { return current; }, [] { return true; }).future();
  // After 3 s the lease, which takes 200 ms, has been granted. Dropping the result must therefore
  // not skip the release.
  executor.advance(3s);
  current = false;
  executor.advanceUntil([&] { return f.isReady(); }, 60s);
  ASSERT_TRUE(f.isReady());
  EXPECT_FALSE(f.value().has_value());
  EXPECT_TRUE(recorded->empty());
  EXPECT_EQ(lease->released.size(), 1u) << "the lease goes back all the same";
}

TEST_F(SpeedTestRunnerTest, LeaseFailuresAndBadGrantsBecomeOutcomes) {
  SpeedTestRunner runner(scriptedOps(transport, lease, recorded));
  lease->failure = "busy";
  std::optional<json::Json> props = run(runner);
  EXPECT_EQ((*props)["result"], "no_lease");
  EXPECT_EQ((*props)["reason"], "busy");
  // The failure is cleared so that the next run gets a grant, and that grant is then spoiled
  // through its url alone; the id and token needed for a release stay in the reply.
  lease->failure.reset();

  lease->reply["url"] = "https://127.0.0.1:443";
  props = run(runner);
  EXPECT_EQ((*props)["result"], "failed");
  EXPECT_EQ((*props)["reason"], "invalid_grant");
  // The count covers both runs: the busy answer granted nothing to release, so the single release
  // belongs to the refused grant.
  EXPECT_EQ(lease->released.size(), 1u) << "a lease with an id and a token is released even when unusable";
}

TEST(SpeedTestRunnerTableTest, LeaseReasons) {
  // Exception pointers let one table hold the lease code's own failures, HTTP errors and an
  // unrelated exception.
  auto failure = [](const std::string& code) { return std::make_exception_ptr(SpeedRecoveryFailure(code)); };
  auto status = [](int code) {
    toolkit::http::Response response;
    response.statusCode = code;
    return std::make_exception_ptr(toolkit::http::HttpException::badStatus(response));
  };
  const std::vector<std::pair<std::exception_ptr, std::string>> cases = {
      {failure("busy"), "busy"},
      {failure("rate_limited"), "rate_limited"},
      {failure("release_pending"), "release_pending"},
      {failure("account_changed"), "account_changed"},
      {failure("journal_unavailable"), "unavailable"},
      {failure("clock_unavailable"), "unavailable"},
      {status(404), "unsupported"},
      {status(409), "busy"},
      {status(429), "rate_limited"},
      {status(500), "unavailable"},
      {std::make_exception_ptr(std::runtime_error("x")), "unavailable"},
  };
  // Codes, statuses and exceptions without an entry of their own end as "unavailable", so an
  // unexpected error still gives an outcome.
  for (const auto& [error, reason] : cases) EXPECT_EQ(SpeedTestRunner::_leaseReason(error), reason);
}

TEST(SpeedTestRunnerTableTest, PropertiesFromFigures) {
  // The rtts are those of answered probes only, while probes counts all that were sent; the loss
  // comes from the difference.
  struct Case {
    std::vector<std::int64_t> rtts;
    int probes;
    std::optional<std::int64_t> rtt;
    std::optional<std::int64_t> jitter;
    std::optional<std::int64_t> loss;
  };
  // Row one: sorted 40, 50, 60 has the middle 50, and the steps 20 and 10 between neighbours in
  // the order of arrival average 15. Row two has an even count and takes the upper middle, 60. Row
  // three has one value, too few for a jitter, and 2 of 3 lost rounds to 67.
  const std::vector<Case> cases = {
      {{40, 60, 50}, 3, 50, 15, 0},
      {{40, 60}, 2, 60, 20, 0},
      {{40}, 3, 40, std::nullopt, 67},
      {{}, 0, std::nullopt, std::nullopt, std::nullopt},
      {{}, 8, std::nullopt, std::nullopt, 100},
  };
  for (const Case& c : cases) {
    SpeedTestFigures figures{.result = "ok", .rtts = c.rtts, .probesSent = c.probes};
    const json::Json props = SpeedTestRunner::buildProps(wifiRequest(), figures);
    // An absent key becomes an empty optional, so an empty expectation demands that the key is
    // missing and would not accept a zero.
    auto value = [&](const char* key) {
      return props.contains(key) ? std::optional<std::int64_t>(props[key].get<std::int64_t>()) : std::nullopt;
    };
    EXPECT_EQ(value("rtt_ms"), c.rtt) << props.dump();
    EXPECT_EQ(value("jitter_ms"), c.jitter) << props.dump();
    EXPECT_EQ(value("loss_pct"), c.loss) << props.dump();
    // Unlike the other figures, bytes_down is written even without a download, as 0.
    EXPECT_EQ(value("bytes_down"), 0);
  }

  // A short sample carries no speed; the documented order of the keys; request_id for
  // requested tests only.
  SpeedTestFigures shortSample{.result = "failed",
                               .reason = "short_sample",
                               .download = SpeedDownload{.totalBytes = 300000, .measuredBytes = 204800, .measuredDuration = 1s},
                               .elapsed = 3456789us};
  json::Json props = SpeedTestRunner::buildProps(wifiRequest(SpeedTestTrigger::agent), shortSample);
  EXPECT_FALSE(props.contains("down_kbps"));
  // Microseconds are cut to whole milliseconds: 3456.789 gives 3456, not 3457.
  EXPECT_EQ(props["elapsed_ms"], 3456);
  EXPECT_EQ(props["request_id"], 7);
  EXPECT_EQ(props["trigger"], "agent");
  // Comparing the whole list checks the order and also that no other key is there, such as the
  // loss or the round-trip time, for which these figures hold nothing.
  std::vector<std::string> keys;
  for (auto it = props.begin(); it != props.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"service_id", "protocol", "network", "via", "trigger", "region", "result",
                                            "reason", "bytes_down", "elapsed_ms", "request_id"}));

  // A speed over a duration of whole milliseconds, halves away from zero.
  SpeedTestFigures capped{.result = "ok",
                          .reason = "time_cap",
                          .download = SpeedDownload{.totalBytes = 400000, .measuredBytes = 262144, .measuredDuration = 50999us, .timeCapped = true}};
  // The 50999 us are cut to 50 ms before the division; dividing by 50.999 would give about 41121.
  // The result stays "ok" while the reason tells that time ended the download.
  props = SpeedTestRunner::buildProps(wifiRequest(), capped);
  EXPECT_EQ(props["down_kbps"], 41943) << "262144 * 8 / 50 = 41943.04";
  EXPECT_EQ(props["reason"], "time_cap");
}

}  // namespace
}  // namespace korvel::app
