// The speed test scheduler on virtual time: the measurement-request poll (at most every 15
// minutes per account, the stored configuration), the requested tests (matching, budgets,
// the done list and the daily limit), the automatic test (sampling, the daily due time, the
// delay after a connect, unmetered networks only, account changes) and the best-location
// gate; and the small rules it is made of (sampling, configuration texts, request lists,
// budgets).

#include "app/services/quality/speed/speed_test_scheduler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/preferences/preferences.h"
#include "app/services/quality/speed/speed_test_gate.h"
#include "app/services/quality/speed/telemetry_sampling.h"
#include "app/services/speed_test/tests/speed_test_support.h"
#include "lib/time/iso8601.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using namespace speed_testing;

// One scheduler is driven through closures that read these members at each call. A test changes
// the network, the tunnel, the account or the reply between two steps and sees the scheduler
// react, without building it anew.
class SpeedTestSchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Preferences, the gate and MyAPI are reached through static calls, so what one test leaves
    // behind would change the next.
    Preferences::setStorage(nullptr);
    SpeedTestGate::reset();
    MyAPI::reset();
    MyAPI::hooks().clock = &clock;
    // The wall time is set before the server clock is read and the lease reply is built, since
    // both start from it.
    clock.setWallTime(time::fromUnixMillis(1798000000000));
    readServerClock(clock);
    lease->reply = leaseReply(clock.wallNow());
    // Tests that ask for the hash of a device inside or outside the sample pick one.
    hash = TelemetrySampling::deviceHashOf("device-in-sample");
  }
  void TearDown() override {
    // The test's scheduler was a local and is gone by now, so the hook must not be called any
    // more.
    SpeedTestGate::setCancelHook({});
    SpeedTestGate::reset();
    MyAPI::reset();
  }

  SpeedTestSchedulerOps ops() {
    SpeedTestSchedulerOps o;
    // Each call counts as one fetch, which is how the tests see whether a poll went out. An empty
    // body stands for a failed fetch.
    o.fetchMeasurementRequests = [this](CurrencyTest) {
      ++fetches;
      return async::makeReadyFuture(body);
    };
    o.detectNetworkType = [this] { return async::makeReadyFuture(network); };
    o.liveTunnel = [this]() -> std::optional<SpeedTestTunnel> {
      if (!up) return std::nullopt;
      return SpeedTestTunnel{"wireguard", "42"};
    };
    // Only service "42" can be up. A connect reported for it while up is false models a tunnel
    // that is not yet in place.
    o.liveTunnelUp = [this](const std::string& id) { return up && id == "42"; };
    o.cachedRegion = [](std::string) { return async::makeReadyFuture(std::optional<std::string>("de-fra")); };
    o.cachedAutoAllowed = [this](std::string) { return async::makeReadyFuture(autoAllowed); };
    o.deviceHash = [this] { return async::makeReadyFuture(hash); };
    o.wallNow = [this] { return clock.wallNow(); };
    // The scripted draw makes the automatic test's delay exact, and the bound that was asked for
    // is kept for checking.
    o.random = [this](std::int64_t max) {
      drawnMax = max;
      return drawn;
    };
    o.signedIn = [this] { return signedIn; };
    o.liveAccountKey = [this] { return accountKey; };
    o.runner = scriptedOps(transport, lease, recorded);
    return o;
  }

  // A reply with requests {"id", "expires_at", ["service_id"]} and the sample percentage.
  static json::Json reply(std::vector<json::Json> requests, std::optional<int> samplePct = std::nullopt) {
    // The array is created explicitly so that a reply without requests still carries a list, which
    // is different from a failed fetch.
    json::Json list = json::Json::array();
    for (json::Json& r : requests) {
      if (!r.contains("kind")) r["kind"] = "speed_test";
      list.push_back(r);
    }
    json::Json data{{"requests", list}};
    // Without a percentage the reply has no automatic test settings at all, so tests of requested
    // runs bring in no automatic one.
    if (samplePct) data["auto_speed_test"] = {{"enabled", true}, {"sample_pct", *samplePct}};
    return {{"data", data}};
  }
  // Counted from the virtual time of the call, so a reply must be built after the clock was moved.
  // A negative number gives a request that has already expired.
  std::string inHours(int hours) const {
    return time::formatIso8601(clock.wallNow() + std::chrono::hours(hours));
  }

  // Time runs only while the executor is driven, up to the limit. Connects that may wait for the
  // automatic test need more than the default 60 s, as the delay alone is 60 to 600 s; those calls
  // pass 20 minutes.
  template <class T>
  T finish(async::Task<T> task, time::Duration limit = 60s) {
    async::Future<T> f = task.future();
    executor.advanceUntil([&] { return f.isReady(); }, limit);
    EXPECT_TRUE(f.isReady());
    if constexpr (!std::is_void_v<T>) return f.value();
  }

  std::shared_ptr<Preferences> prefs() {
    async::Future<std::shared_ptr<Preferences>> f = Preferences::getInstance();
    executor.runUntilIdle();
    return f.value();
  }

  // The server clock reading and the lease reply both belong to one moment. Tests that move time
  // by many minutes renew them before the next run, so that the lease is current when it is
  // granted.
  void readClockAgain() {
    readServerClock(clock);
    lease->reply = leaseReply(clock.wallNow());
  }

  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  async::Executor::Scope scope{executor};
  std::shared_ptr<TransportScript> transport = std::make_shared<TransportScript>();
  std::shared_ptr<LeaseScript> lease = std::make_shared<LeaseScript>();
  std::shared_ptr<std::vector<json::Json>> recorded = std::make_shared<std::vector<json::Json>>();
  std::optional<json::Json> body;
  std::string network = "wifi";
  std::string hash;
  // Poll times are stored under this key, so a test changes the account by changing it.
  std::string accountKey = SpeedTestScheduler::accountKeyOf(std::string("owner-1"));
  bool up = true;
  bool autoAllowed = true;
  bool signedIn = true;
  std::int64_t drawn = 0;
  // Stays -1 until a delay has been drawn.
  std::int64_t drawnMax = -1;
  int fetches = 0;
};

TEST_F(SpeedTestSchedulerTest, PollsAtMostEveryFifteenMinutesPerAccountAndKeepsTheConfiguration) {
  SpeedTestScheduler scheduler(ops(), true);
  // With the tunnel down the poll can be watched alone: the request is fetched and stays pending.
  up = false;
  body = reply({{{"id", 5}, {"expires_at", inHours(2)}}}, 40);
  EXPECT_EQ(finish(scheduler.pollAndRun()), std::nullopt) << "no tunnel: nothing runs";
  EXPECT_EQ(fetches, 1);
  EXPECT_EQ(scheduler.pendingRequests().size(), 1u);
  // The poll time is stored for each account, unlike the configuration, whose key has no account
  // in it.
  const std::string pollKey = "quality.measure.poll_at." + accountKey;
  EXPECT_EQ(prefs()->getInt(pollKey), time::toUnixMillis(clock.wallNow()));
  EXPECT_EQ(prefs()->getInt("quality.measure.targeted_at"), time::toUnixMillis(clock.wallNow()));
  EXPECT_EQ(prefs()->getString("quality.speed.auto_cfg"), "1:40");

  executor.advance(14min);
  finish(scheduler.pollAndRun());
  EXPECT_EQ(fetches, 1) << "within 15 minutes the last poll's list is used";

  // Another account polls at once.
  accountKey = SpeedTestScheduler::accountKeyOf(std::string("owner-2"));
  finish(scheduler.pollAndRun());
  EXPECT_EQ(fetches, 2);

  // A failed fetch empties the list and leaves the configuration; the time is still stored.
  accountKey = SpeedTestScheduler::accountKeyOf(std::string("owner-1"));
  // The clock stands at 14 + 2 = 16 minutes after this account's own poll, so it may ask again;
  // the other account's poll in between does not count.
  executor.advance(2min);
  body.reset();
  finish(scheduler.pollAndRun());
  EXPECT_EQ(fetches, 3);
  EXPECT_TRUE(scheduler.pendingRequests().empty());
  EXPECT_EQ(prefs()->getString("quality.speed.auto_cfg"), "1:40");

  // Signed out: nothing is asked.
  signedIn = false;
  executor.advance(20min);
  // The 20 minutes would make a poll due, so only the missing sign-in holds it back.
  finish(scheduler.pollAndRun());
  EXPECT_EQ(fetches, 3);
}

TEST_F(SpeedTestSchedulerTest, ARequestedTestRunsOnAMatchingTunnelWithTheNetworksBudget) {
  SpeedTestScheduler scheduler(ops(), true);
  network = "cellular";
  // Each of the first two requests is ruled out by one thing, the expiry or the service, so the
  // scheduler has to go past both to reach the third.
  body = reply({{{"id", 3}, {"expires_at", inHours(-1)}},
                {{"id", 4}, {"expires_at", inHours(2)}, {"service_id", 99}},
                {{"id", 5}, {"expires_at", inHours(2)}, {"service_id", 42}}});
  std::optional<json::Json> props = finish(scheduler.pollAndRun());
  ASSERT_TRUE(props.has_value()) << "an expired request and one for another service are passed over";
  EXPECT_EQ((*props)["request_id"], 5);
  EXPECT_EQ((*props)["trigger"], "agent");
  EXPECT_EQ((*props)["network"], "cellular");
  EXPECT_EQ(transport->askedBytes, std::vector<std::int64_t>{2097152}) << "2 MiB on a metered network";
  // The id goes into the done list and the start into the day's runs. The first keeps a request
  // from running twice, the second feeds the daily limit.
  EXPECT_EQ(prefs()->getStringList("quality.speed.done_requests"), std::vector<std::string>{"5"});
  EXPECT_EQ(prefs()->getStringList("quality.speed.agent_runs")->size(), 1u);
  // The claim has been given back, or no further test could start.
  EXPECT_FALSE(scheduler.claimed());

  // The list of the poll is used again within 15 minutes; the done request is not run twice,
  // and the one for another service never.
  executor.advance(1min);
  EXPECT_EQ(finish(scheduler.pollAndRun()), std::nullopt);

  // Any service, on wifi: 5 MiB.
  network = "wifi";
  // With the minute above this makes 16 since the last poll, so the new body is fetched. Its
  // request names no service and matches any tunnel.
  executor.advance(15min);
  readClockAgain();
  body = reply({{{"id", 6}, {"expires_at", inHours(2)}}});
  props = finish(scheduler.pollAndRun());
  ASSERT_TRUE(props.has_value());
  EXPECT_EQ((*props)["request_id"], 6);
  EXPECT_EQ(transport->askedBytes.back(), 5242880);
}

TEST_F(SpeedTestSchedulerTest, AConnectWaitsForItsTunnelBeforeARequestIsUsedUp) {
  SpeedTestScheduler scheduler(ops(), true);
  body = reply({{{"id", 12}, {"expires_at", inHours(2)}}});
  // The controller and the telemetry take the tunnel in after the connect report.
  up = false;
  // The tunnel is handed in by the caller, yet the scheduler still checks that it is live before
  // it marks the request as done.
  EXPECT_EQ(finish(scheduler.pollAndRun(SpeedTestTunnel{"wireguard", "42"})), std::nullopt);
  EXPECT_TRUE(prefs()->getStringList("quality.speed.done_requests").value_or(std::vector<std::string>{}).empty())
      << "a request is not used up on a tunnel that is not up";
  async::Future<void> connected = scheduler.handleConnected("42", "wireguard").future();
  // The connect is reported first and the tunnel comes up 2 s later. The scheduler has to wait for
  // it instead of giving up at its first look.
  executor.advance(2s);
  up = true;
  executor.advanceUntil([&] { return connected.isReady(); }, 60s);
  ASSERT_TRUE(connected.isReady());
  ASSERT_EQ(recorded->size(), 1u);
  EXPECT_EQ((*recorded)[0]["request_id"], 12);
  EXPECT_EQ((*recorded)[0]["result"], "ok") << (*recorded)[0].dump();
}

TEST_F(SpeedTestSchedulerTest, AtMostThreeRequestedTestsInADay) {
  SpeedTestScheduler scheduler(ops(), true);
  // Each round moves 16 minutes, past the poll interval, so every new body is fetched. The 48
  // hours of validity let the fourth request outlast the wait for the limit.
  for (int id = 1; id <= 3; ++id) {
    readClockAgain();
    body = reply({{{"id", id}, {"expires_at", inHours(48)}}});
    ASSERT_TRUE(finish(scheduler.pollAndRun()).has_value()) << id;
    executor.advance(16min);
  }
  readClockAgain();
  body = reply({{{"id", 4}, {"expires_at", inHours(48)}}});
  EXPECT_EQ(finish(scheduler.pollAndRun()), std::nullopt) << "a fourth within 24 hours waits";
  // Once the oldest of the three is 24 hours old, the fourth runs.
  executor.advance(24h - 3 * 16min);
  readClockAgain();
  const std::optional<json::Json> fourth = finish(scheduler.pollAndRun());
  ASSERT_TRUE(fourth.has_value());
  EXPECT_EQ((*fourth)["request_id"], 4);
  // The first run has dropped out, so the second, the third and the new one remain.
  EXPECT_EQ(prefs()->getStringList("quality.speed.agent_runs")->size(), 3u) << "only the last day's runs are kept";
}

TEST_F(SpeedTestSchedulerTest, AnAutomaticTestRunsOncePerDayOneToTenMinutesAfterAConnect) {
  SpeedTestScheduler scheduler(ops(), true);
  body = reply({}, 100);
  // The largest value that can be drawn, to reach the end of the range.
  drawn = 540000;
  async::Task<void> connect = scheduler.handleConnected("42", "wireguard");
  async::Future<void> connected = connect.future();
  // One second before the delay is over nothing may have run yet. The clock is read again just
  // before the test starts, ten minutes after the set-up.
  executor.advance(10min - 1s);
  EXPECT_TRUE(recorded->empty()) << "the longest delay is 60 s + 540 s";
  EXPECT_EQ(drawnMax, 540000);
  readClockAgain();
  executor.advanceUntil([&] { return connected.isReady(); }, 60s);
  ASSERT_TRUE(connected.isReady());
  ASSERT_EQ(recorded->size(), 1u);
  EXPECT_EQ((*recorded)[0]["trigger"], "auto");
  EXPECT_FALSE((*recorded)[0].contains("request_id"));
  EXPECT_EQ(transport->askedBytes, std::vector<std::int64_t>{5242880});
  const std::optional<std::int64_t> startedAt = prefs()->getInt("quality.speed.auto_at");
  ASSERT_TRUE(startedAt.has_value());

  // Not due again the same day.
  drawn = 0;
  finish(scheduler.handleConnected("42", "wireguard"), 20min);
  EXPECT_EQ(recorded->size(), 1u);
  EXPECT_EQ(prefs()->getInt("quality.speed.auto_at"), startedAt);
}

TEST_F(SpeedTestSchedulerTest, NoAutomaticTestOnAMeteredNetworkOutsideTheSampleOrAfterAnAccountChange) {
  SpeedTestScheduler scheduler(ops(), true);
  body = reply({}, 100);
  network = "cellular";
  finish(scheduler.handleConnected("42", "wireguard"), 20min);
  EXPECT_TRUE(recorded->empty());
  // Had the time been stored, the day's test would be used up without having run, and a later
  // connect on wifi would find nothing due.
  EXPECT_FALSE(prefs()->getInt("quality.speed.auto_at").has_value()) << "nothing stored on cellular";

  // A free-tier service allows none.
  network = "wifi";
  autoAllowed = false;
  finish(scheduler.handleConnected("42", "wireguard"), 20min);
  EXPECT_TRUE(recorded->empty());
  autoAllowed = true;

  // A device outside the sample.
  prefs()->setString("quality.speed.auto_cfg", "1:0").ignore();
  // The write is asynchronous and its future is ignored, so it has to finish before the connect
  // reads the setting. At 0 percent no device is in the sample, whatever its hash.
  executor.runUntilIdle();
  finish(scheduler.handleConnected("42", "wireguard"), 20min);
  EXPECT_TRUE(recorded->empty());

  // Signing out while the arming waits its delay ends it.
  prefs()->setString("quality.speed.auto_cfg", "1:100").ignore();
  executor.runUntilIdle();
  async::Future<void> waiting = scheduler.handleConnected("42", "wireguard").future();
  // Half of the shortest delay, so the sign-out falls into the wait and not into a running test.
  executor.advance(30s);
  signedIn = false;
  executor.advanceUntil([&] { return waiting.isReady(); }, 20min);
  ASSERT_TRUE(waiting.isReady());
  EXPECT_TRUE(recorded->empty());

  // A newer connect ends an older arming at its next check.
  signedIn = true;
  // The older connect would start after 60 + 100 = 160 s. The newer one comes at 30 s with no
  // extra delay and is due at 90 s, so it goes first.
  drawn = 100000;
  async::Future<void> older = scheduler.handleConnected("42", "wireguard").future();
  executor.advance(30s);
  drawn = 0;
  async::Future<void> newer = scheduler.handleConnected("42", "wireguard").future();
  // This stops at 89 s, one second before the newer test, to renew the clock reading and the
  // lease.
  executor.advance(59s);
  readClockAgain();
  executor.advanceUntil([&] { return older.isReady() && newer.isReady(); }, 20min);
  EXPECT_EQ(recorded->size(), 1u) << "only the newer connect's test";
}

TEST_F(SpeedTestSchedulerTest, TheBestLocationGateHoldsTestsOffAndCancelsARunningOne) {
  SpeedTestScheduler scheduler(ops(), true);
  transport->download.reset();  // runs until cancelled
  body = reply({{{"id", 8}, {"expires_at", inHours(2)}}});
  // The gate is entered before the scheduler is installed. The poll still goes out, but no test is
  // claimed.
  SpeedTestGate::enterBestLocation();
  scheduler.installHere();
  executor.runUntilIdle();
  EXPECT_EQ(fetches, 1);
  EXPECT_FALSE(scheduler.claimed());
  // Far enough for another poll, so the missing claim is due to the gate and not to an old list.
  executor.advance(16min);
  EXPECT_EQ(finish(scheduler.pollAndRun()), std::nullopt) << "no claim during a best-location measurement";
  // A request held off is not used up; it can run once the gate opens.
  EXPECT_TRUE(prefs()->getStringList("quality.speed.done_requests").value_or(std::vector<std::string>{}).empty());
  SpeedTestGate::leaveBestLocation();
  // One more leave than there were enters: the count must stop at 0, since a negative one would
  // let the next enter pass unnoticed.
  SpeedTestGate::leaveBestLocation();
  EXPECT_EQ(SpeedTestGate::openBestLocationCount(), 0);

  readClockAgain();
  async::Future<std::optional<json::Json>> running = scheduler.pollAndRun().future();
  // By now the run is in its open-ended download and ends only if it is cancelled.
  executor.advance(10s);
  ASSERT_TRUE(scheduler.claimed());
  // Entering the gate cancels the running test through its hook. The account is still the same, so
  // the outcome is returned, unlike after an account change.
  SpeedTestGate::enterBestLocation();
  executor.advanceUntil([&] { return running.isReady(); }, 30s);
  ASSERT_TRUE(running.isReady());
  ASSERT_TRUE(running.value().has_value());
  EXPECT_EQ((*running.value())["result"], "aborted");
  EXPECT_EQ((*running.value())["reason"], "cancelled");
  EXPECT_FALSE(scheduler.claimed());
  // Balances the enter above and leaves the gate open.
  SpeedTestGate::leaveBestLocation();
}

TEST_F(SpeedTestSchedulerTest, InstallPollsAndAnAccountChangeCancelsAndPollsAgain) {
  // The second argument switches the scheduler on or off; when off, installing does nothing, not
  // even a first poll.
  SpeedTestScheduler off(ops(), false);
  off.installHere();
  executor.runUntilIdle();
  EXPECT_FALSE(off.installed());
  EXPECT_EQ(fetches, 0) << "switched off: nothing";

  transport->download.reset();
  body = reply({{{"id", 9}, {"expires_at", inHours(2)}}});
  SpeedTestScheduler scheduler(ops(), true);
  scheduler.installHere();
  // A second install must not add a second poll or listener.
  scheduler.installHere();
  executor.advance(10s);
  EXPECT_EQ(fetches, 1) << "one poll, once";
  ASSERT_TRUE(scheduler.claimed()) << "the requested test runs on the live tunnel";

  // The key and the reply change before the revision is raised, because raising it starts the poll
  // that reads them.
  accountKey = SpeedTestScheduler::accountKeyOf(std::string("owner-2"));
  body = reply({});
  MyAPI::accountRevision().raise();
  executor.advance(2s);
  EXPECT_FALSE(scheduler.claimed()) << "cancelled";
  // Only seconds have passed since the first poll, but the new account has a poll time of its own
  // and may ask at once.
  EXPECT_EQ(fetches, 2);
  EXPECT_EQ(recorded->size(), 0u) << "a test of the former account records nothing";
}

TEST(SpeedTestRulesTest, Sampling) {
  // Exact values pin the hashes down: a changed hash would move devices to other buckets and so
  // change who is in the sample.
  EXPECT_EQ(TelemetrySampling::fnv1a32(""), 0x811C9DC5u);
  EXPECT_EQ(TelemetrySampling::fnv1a32("a"), 0xE40C292Cu);
  EXPECT_EQ(TelemetrySampling::fnv1a32("foobar"), 0xBF9CF968u);
  EXPECT_EQ(TelemetrySampling::deviceHashOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // A quarter of 1000 devices is 250, and the bounds below allow 100 either way. The device names
  // are fixed, so the count is the same in each run.
  int in25 = 0;
  for (int i = 0; i < 1000; ++i) {
    const std::string h = TelemetrySampling::deviceHashOf("device-" + std::to_string(i));
    const int bucket = TelemetrySampling::bucket(h);
    ASSERT_GE(bucket, 0);
    ASSERT_LT(bucket, 100);
    EXPECT_FALSE(TelemetrySampling::includes(h, 0));
    EXPECT_TRUE(TelemetrySampling::includes(h, 100));
    if (TelemetrySampling::includes(h, 25)) {
      ++in25;
      // A device taken in at some percentage must stay in at a higher one, so that raising it does
      // not swap one group of devices for another.
      EXPECT_TRUE(TelemetrySampling::includes(h, 26)) << "raising the percentage only adds devices";
    }
  }
  EXPECT_GT(in25, 150);
  EXPECT_LT(in25, 350);
}

TEST(SpeedTestRulesTest, AutomaticTestConfiguration) {
  struct Case {
    json::Json body;
    AutoSpeedTestConfig config;
  };
  // Settings are read at the top level and under "data". 12.5 rounds up to 13, and 140 and -3 are
  // held to 0 to 100. Switched off, the percentage becomes 0 whatever was sent; a percentage in a
  // string or a wrong type counts as switched off.
  const std::vector<Case> cases = {
      {{{"auto_speed_test", {{"enabled", true}, {"sample_pct", 12.5}}}}, {true, 13}},
      {{{"data", {{"auto_speed_test", {{"enabled", true}, {"sample_pct", 140}}}}}}, {true, 100}},
      {{{"auto_speed_test", {{"enabled", true}, {"sample_pct", -3}}}}, {true, 0}},
      {{{"auto_speed_test", {{"enabled", false}, {"sample_pct", 50}}}}, {false, 0}},
      {{{"auto_speed_test", {{"enabled", true}, {"sample_pct", "50"}}}}, {false, 0}},
      {{{"auto_speed_test", true}}, {false, 0}},
      {json::Json::array(), {false, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(AutoSpeedTestConfig::parse(c.body), c.config) << c.body.dump();

  EXPECT_EQ((AutoSpeedTestConfig{true, 40}).encode(), "1:40");
  EXPECT_EQ((AutoSpeedTestConfig{false, 0}).encode(), "0:0");
  // Stored texts follow the same rules: 250 is held to 100, and a leading 0 drops the percentage.
  // A missing part, a part too many, a value that is no number or no text at all means off.
  const std::vector<std::pair<std::optional<std::string>, AutoSpeedTestConfig>> stored = {
      {"1:40", {true, 40}}, {"1:250", {true, 100}}, {"0:100", {false, 0}}, {"1", {false, 0}},
      {"1:4:0", {false, 0}}, {"1:x", {false, 0}}, {std::nullopt, {false, 0}}};
  for (const auto& [text, config] : stored) EXPECT_EQ(AutoSpeedTestConfig::decode(text), config) << text.value_or("none");
}

TEST(SpeedTestRulesTest, MeasurementRequestLists) {
  // All five entries are valid, so the three that remain show the limit on a list's length.
  json::Json five = json::Json::array();
  for (int id = 1; id <= 5; ++id) five.push_back({{"kind", "speed_test"}, {"id", id}, {"expires_at", "2030-01-01T00:00:00Z"}});
  EXPECT_EQ(MeasurementRequest::parseBody(json::Json{{"requests", five}}).size(), 3u);

  // The first three entries fall out for another kind, an id of 0 and an expiry that is no time. A
  // service_id of 0 does not rule a request out; it reads as no particular service.
  const json::Json mixed = {{"data",
                             {{"requests",
                               {{{"kind", "traceroute"}, {"id", 1}, {"expires_at", "2030-01-01T00:00:00Z"}},
                                {{"kind", "speed_test"}, {"id", 0}, {"expires_at", "2030-01-01T00:00:00Z"}},
                                {{"kind", "speed_test"}, {"id", 2}, {"expires_at", "soon"}},
                                {{"kind", "speed_test"}, {"id", 3}, {"expires_at", "2030-01-01T00:00:00+02:00"}, {"service_id", 0}},
                                {{"kind", "speed_test"}, {"id", 4}, {"expires_at", "2030-01-01T00:00:00Z"}, {"service_id", 42}}}}}}};
  const std::vector<MeasurementRequest> parsed = MeasurementRequest::parseBody(mixed);
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0].id, 3);
  EXPECT_EQ(parsed[0].serviceId, std::nullopt);
  // Midnight at +02:00 is 22:00 UTC the day before, 7200000 ms less than midnight UTC.
  EXPECT_EQ(time::toUnixMillis(parsed[0].expiresAt), 1893448800000) << "the zone is applied";
  EXPECT_EQ(parsed[1].serviceId, 42);
  EXPECT_TRUE(MeasurementRequest::parseBody(json::Json{{"requests", "none"}}).empty());
  EXPECT_TRUE(MeasurementRequest::parseBody(std::nullopt).empty());
}

TEST(SpeedTestRulesTest, BudgetsDueTimesAndRecentRuns) {
  EXPECT_EQ(SpeedTestBudget::forTrigger(SpeedTestTrigger::automatic, "wifi")->bytes, 5242880);
  EXPECT_EQ(SpeedTestBudget::forTrigger(SpeedTestTrigger::automatic, "ethernet")->bytes, 5242880);
  // Automatic tests have no budget on metered or unknown networks, which is what keeps them off
  // there. Requested tests get the smaller 2 MiB instead, and an unknown network counts as
  // metered.
  EXPECT_FALSE(SpeedTestBudget::forTrigger(SpeedTestTrigger::automatic, "cellular").has_value());
  EXPECT_FALSE(SpeedTestBudget::forTrigger(SpeedTestTrigger::automatic, "unknown").has_value());
  EXPECT_EQ(SpeedTestBudget::forTrigger(SpeedTestTrigger::agent, "cellular")->bytes, 2097152);
  EXPECT_EQ(SpeedTestBudget::forTrigger(SpeedTestTrigger::agent, "unknown")->bytes, 2097152);
  EXPECT_EQ(SpeedTestBudget::forTrigger(SpeedTestTrigger::agent, "wifi")->maxDuration, 15s);
  EXPECT_EQ(speedTestTriggerText(SpeedTestTrigger::automatic), "SpeedTestTrigger.auto");

  const std::int64_t now = 1798000000000;
  EXPECT_TRUE(SpeedTestScheduler::_autoDue(std::nullopt, now));
  EXPECT_FALSE(SpeedTestScheduler::_autoDue(now, now));
  // One millisecond short of 86400000, the 24 hours; the next line shows that exactly 24 hours is
  // due.
  EXPECT_FALSE(SpeedTestScheduler::_autoDue(now - 86399999, now));
  EXPECT_TRUE(SpeedTestScheduler::_autoDue(now - 86400000, now));
  // After the clock was set back, a time ahead would otherwise hold the test off until the clock
  // had caught up.
  EXPECT_TRUE(SpeedTestScheduler::_autoDue(now + 1, now)) << "a stored time ahead is due at once";

  // A run exactly 24 hours old no longer counts, the same boundary as for the automatic test. Text
  // that is no number and times ahead of now are dropped, so neither can use up the daily limit.
  EXPECT_EQ(SpeedTestScheduler::_recent({std::to_string(now - 86400000), std::to_string(now - 86399999), "x",
                                         std::to_string(now), std::to_string(now + 5)},
                                        now),
            (std::vector<std::int64_t>{now - 86399999, now}));
  EXPECT_EQ(SpeedTestScheduler::accountKeyOf(std::nullopt), "dW5rbm93bg");
  // Plain Base64 of this text ends in a slash; the URL alphabet writes an underscore, so the key
  // holds no slash when it becomes part of a preference name.
  EXPECT_EQ(SpeedTestScheduler::accountKeyOf(std::string("ab?")), "YWI_");
}

}  // namespace
}  // namespace korvel::app
