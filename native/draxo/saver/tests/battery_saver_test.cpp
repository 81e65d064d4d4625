#include "native/draxo/saver/battery_saver.h"

#include "lib/json/writer.h"
#include "lib/log/capture.h"
#include "lib/runtime/runtime.h"
#include "lib/time/virtual_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace korvel::core::saver {
namespace {

using namespace std::chrono_literals;

// A pool that records what the saver asks of it.
class RecordingPool final : public pools::Parkable {
 public:
  void SetParked(bool on) override {
    std::lock_guard lock(mu);
    calls.push_back(on);
  }
  void attachSaver(std::shared_ptr<pools::ParkingSaver> saver) override {
    std::lock_guard lock(mu);
    attached = saver;
  }
  std::vector<bool> seen() {
    std::lock_guard lock(mu);
    return calls;
  }
  std::mutex mu;
  std::vector<bool> calls;
  std::weak_ptr<pools::ParkingSaver> attached;
};

class BatterySaverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saver = startBatterySaver(rt, tunnel.token, pool);
    ASSERT_TRUE(saver);
  }
  void TearDown() override { tunnel.cancel(); clock.runUntilIdle(); }
  // Parks the saver at its fourth check (60 s after the start).
  void parkIdle() {
    clock.advance(60s);
    ASSERT_TRUE(saver->parked());
  }

  log::ScopedLogCapture logs;
  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  runtime::WithCancel tunnel = runtime::CancelToken::background().withCancel();
  std::shared_ptr<RecordingPool> pool = std::make_shared<RecordingPool>();
  std::shared_ptr<BatterySaver> saver;
};

TEST_F(BatterySaverTest, TheConfigurationIsFixed) {
  const SaverConfig cfg = currentSaverConfig();
  EXPECT_EQ(cfg.parkAfter, 60s);
  EXPECT_EQ(cfg.idleBytes, 16384u);
  EXPECT_EQ(cfg.wakeBytes, 524288u);
  EXPECT_EQ(cfg.wakeWindow, 1500ms);
  EXPECT_EQ(cfg.wakeFlows, 24u);
  EXPECT_EQ(cfg.check, 15s);
  EXPECT_EQ(checkPeriod(2s), 500ms);
  EXPECT_EQ(checkPeriod(2ms), 1ms);
  EXPECT_EQ(checkPeriod(10min), 15s);
}

TEST(SaverConfigTest, TheParkDelaySettingTakesWholeMillisecondsInRange) {
  struct Case {
    std::optional<std::string_view> setting;
    time::Duration parkAfter;
    time::Duration check;
  };
  const Case cases[] = {
      {std::nullopt, 60s, 15s},
      {"2000", 2s, 500ms},
      {"1", 1ms, 1ms},
      {"3600000", 3600s, 15s},
      {"3600001", 60s, 15s},
      {"0", 60s, 15s},
      {"", 60s, 15s},
      {"-5", 60s, 15s},
      {"2s", 60s, 15s},
      {" 2000", 60s, 15s},
  };
  for (const Case& c : cases) {
    const SaverConfig cfg = saverConfigFor(c.setting);
    EXPECT_EQ(cfg.parkAfter, c.parkAfter) << c.setting.value_or("(unset)");
    EXPECT_EQ(cfg.check, c.check) << c.setting.value_or("(unset)");
    EXPECT_EQ(cfg.idleBytes, 16384u);
  }
}

TEST_F(BatterySaverTest, AnIdleTunnelParksAtTheFourthCheck) {
  EXPECT_EQ(pool->attached.lock(), saver);
  clock.advance(45s);
  EXPECT_FALSE(saver->parked());
  EXPECT_TRUE(pool->seen().empty());
  clock.advance(15s);
  EXPECT_TRUE(saver->parked());
  EXPECT_EQ(pool->seen(), std::vector<bool>{true});
  EXPECT_EQ(saver->snapshot().parks, 1u);
  EXPECT_TRUE(logs.containsFragment("battery saver: idle for 1m0s: parking all but one carrier"));
  // Each later check re-applies the park (carriers added meanwhile are parked too).
  clock.advance(15s);
  EXPECT_EQ(pool->seen(), (std::vector<bool>{true, true}));
  EXPECT_EQ(saver->snapshot().parks, 1u);
}

TEST_F(BatterySaverTest, TheIdleLimitIsInclusive) {
  const struct {
    std::int64_t bytes;
    bool parks;
  } cases[] = {{16384, true}, {16385, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    auto own = runtime::CancelToken::background().withCancel();
    auto target = std::make_shared<RecordingPool>();
    auto s = startBatterySaver(rt, own.token, target);
    clock.advance(10s);
    s->note(c.bytes);
    clock.advance(50s);
    EXPECT_EQ(s->parked(), c.parks);
    own.cancel();
    clock.runUntilIdle();
  }
}

TEST_F(BatterySaverTest, TwoBusyWakeWindowsInARowWake) {
  parkIdle();
  saver->note(600000);
  clock.advance(1s);
  EXPECT_TRUE(saver->parked());  // one busy window alone does not wake
  clock.advance(500ms);
  saver->note(600000);
  EXPECT_FALSE(saver->parked());
  clock.runUntilIdle();
  EXPECT_EQ(pool->seen(), (std::vector<bool>{true, false}));
  const SaverSnapshot snap = saver->snapshot();
  EXPECT_EQ(snap.unparks, 1u);
  EXPECT_EQ(snap.lastUnpark, "traffic");
  EXPECT_TRUE(logs.containsFragment("battery saver: unparking (traffic)"));
}

TEST_F(BatterySaverTest, AWindowThatEndedLongAgoNoLongerCounts) {
  parkIdle();
  saver->note(600000);
  clock.advance(3s);
  saver->note(600000);
  EXPECT_TRUE(saver->parked());
  EXPECT_EQ(saver->snapshot().unparks, 0u);
}

TEST_F(BatterySaverTest, SmallBytesNeverWake) {
  parkIdle();
  for (int i = 0; i < 100; ++i) {
    saver->note(1000);
    saver->note(0);
    saver->note(-5);
    clock.advance(100ms);
  }
  EXPECT_TRUE(saver->parked());
}

TEST_F(BatterySaverTest, AfterAnUnparkTheSaverWaitsAFullIdlePeriod) {
  parkIdle();
  clock.advance(1s);  // 61 s
  saver->unpark("flows");
  clock.advance(59s);  // checks at 75, 90, 105, 120 s: less than 60 s since the unpark
  EXPECT_FALSE(saver->parked());
  clock.advance(15s);  // 135 s
  EXPECT_TRUE(saver->parked());
  EXPECT_EQ(saver->snapshot().parks, 2u);
}

TEST_F(BatterySaverTest, ALiftCountsOnlyWhileParked) {
  saver->lifted();
  EXPECT_EQ(saver->snapshot().lifts, 0u);
  EXPECT_EQ(saver->snapshot().unparks, 0u);
  parkIdle();
  saver->lifted();
  const SaverSnapshot snap = saver->snapshot();
  EXPECT_FALSE(snap.parked);
  EXPECT_EQ(snap.lifts, 1u);
  EXPECT_EQ(snap.unparks, 1u);
  EXPECT_EQ(snap.lastUnpark, "lifted");
}

TEST_F(BatterySaverTest, ConcurrentUnparksCountOnce) {
  for (int round = 0; round < 20; ++round) {
    saver->unpark("reset");
    clock.advance(75s);
    ASSERT_TRUE(saver->parked());
    const auto before = saver->snapshot().unparks;
    std::atomic<bool> go{false};
    std::thread a([&] { while (!go) {} saver->unpark("flows"); });
    std::thread b([&] { while (!go) {} saver->lifted(); });
    go = true;
    a.join();
    b.join();
    const SaverSnapshot snap = saver->snapshot();
    EXPECT_EQ(snap.unparks, before + 1);
    EXPECT_FALSE(snap.parked);
  }
  clock.runUntilIdle();
  EXPECT_FALSE(pool->seen().back());  // the last sync leaves the pool unparked
}

TEST_F(BatterySaverTest, StatusAndSnapshotReadTheCounters) {
  EXPECT_EQ(saver->status(), " saver=on parked=0 parks=0 unparks=0 lifts=0");
  EXPECT_EQ(saver->snapshot().lastUnpark, "");
  parkIdle();
  EXPECT_EQ(saver->status(), " saver=on parked=1 parks=1 unparks=0 lifts=0");
  saver->lifted();
  EXPECT_EQ(saver->status(), " saver=on parked=0 parks=1 unparks=1 lifts=1");
}

TEST_F(BatterySaverTest, TheMetricsObjectShowsTheLastUnparkOnlyAfterOne) {
  EXPECT_EQ(json::writeCompact(saver->snapshot().toJson(), json::Utf8Policy::RefuseInvalid).value(),
            R"({"on":true,"parked":false,"parks":0,"unparks":0,"lifts":0})");
  parkIdle();
  saver->unpark("traffic");
  EXPECT_EQ(json::writeCompact(saver->snapshot().toJson(), json::Utf8Policy::RefuseInvalid).value(),
            R"({"on":true,"parked":false,"parks":1,"unparks":1,"lifts":0,"last_unpark":"traffic"})");
}

TEST_F(BatterySaverTest, TheCheckingTaskEndsWithTheTunnel) {
  tunnel.cancel();
  clock.advance(5min);
  EXPECT_FALSE(saver->parked());
  EXPECT_TRUE(pool->seen().empty());
}

TEST_F(BatterySaverTest, NoTargetGivesNoSaver) {
  EXPECT_EQ(startBatterySaver(rt, tunnel.token, nullptr), nullptr);
}

}  // namespace
}  // namespace korvel::core::saver
