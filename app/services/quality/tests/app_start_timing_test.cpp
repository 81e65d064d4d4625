// The start-up report on virtual time: sent once, at the home screen's first service list or
// 60 s after the start, with the stamps that exist then; the IPv6 test bounded by 2 s; the
// backend's first success and the failures before it; the operating system's version.

#include "app/services/quality/diagnostics/app_start_timing.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/quality/tests/recorded_events.h"
#include "app/utils/navigation/tv_device.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::async::Completer;
using toolkit::async::Future;

class AppStartTimingTest : public testing::AppLoopTest {
 protected:
  AppStartTimingTest() {
    AppStartTiming::resetForTest();
    AppStartTiming::configure(&clock, &executor);
    AppStartTiming::setHasIpv6([this] { return ipv6(); });
    AppStartTiming::setOsVersionText([] { return std::string("Microsoft Windows 10.0 (Build 22631)"); });
  }
  ~AppStartTimingTest() override {
    AppStartTiming::resetForTest();
    TvDeviceTesting::reset();
  }

  Future<bool> ipv6() {
    if (stalledIpv6) return stalledIpv6->future();
    return toolkit::async::makeReadyFuture(hasIpv6);
  }
  std::vector<json::Json> reports() const { return recorded.named("anonymous", "app_start_timing"); }
  // Runs what is due without moving time.
  void idle() { executor.runUntilIdle(); }

  toolkit::async::Executor::Scope scope{executor};
  testing::RecordedEvents recorded;
  bool hasIpv6 = false;
  std::optional<Completer<bool>> stalledIpv6;
};

TEST_F(AppStartTimingTest, TheHomeScreensFirstListSendsTheReportOnce) {
  AppStartTiming::begin();
  executor.advance(200ms);
  std::function<void()> afterFrame;
  AppStartTiming::afterRunApp([&](std::function<void()> callback) { afterFrame = std::move(callback); });
  executor.advance(100ms);
  ASSERT_TRUE(afterFrame);
  afterFrame();
  executor.advance(2900ms);
  AppStartTiming::markHomeReady();
  idle();

  const std::vector<json::Json> sent = reports();
  ASSERT_EQ(sent.size(), 1u);
  const json::Json& props = sent[0]["props"];
  EXPECT_EQ(props["cold"], true);
  EXPECT_EQ(props["startup_ms"], 200);
  EXPECT_EQ(props["first_frame_ms"], 300);
  EXPECT_EQ(props["home_ready_ms"], 3200);
  EXPECT_EQ(props["api_retries"], 0);
  EXPECT_FALSE(props.contains("api_wait_ms")) << "the backend never answered";
  EXPECT_EQ(props["os_version"], "10.0");
  EXPECT_EQ(props["device_class"], "desktop");
  EXPECT_EQ(props["has_ipv6"], false);
  EXPECT_EQ(props["cap_measure_requests"], true);

  afterFrame();
  AppStartTiming::markHomeReady();
  executor.advance(120s);
  EXPECT_EQ(reports().size(), 1u) << "neither the timer nor a later list sends again";
  EXPECT_EQ(AppStartTiming::homeReadyMs(), 3200);
  EXPECT_EQ(AppStartTiming::firstFrameMs(), 300) << "stamps are written once";
}

TEST_F(AppStartTimingTest, WithoutAServiceListTheTimerSendsWhatThereIs) {
  AppStartTiming::begin();
  AppStartTiming::observeApi(false);
  AppStartTiming::observeApi(false);
  executor.advance(1500ms);
  AppStartTiming::observeApi(true);
  AppStartTiming::observeApi(false);
  AppStartTiming::observeApi(true);
  executor.advance(8500ms);
  AppStartTiming::afterRunApp({});
  executor.advance(49999ms);
  EXPECT_TRUE(reports().empty()) << "60 s are counted from the start, not from the root view";
  executor.advance(1ms);
  idle();

  const std::vector<json::Json> sent = reports();
  ASSERT_EQ(sent.size(), 1u);
  const json::Json& props = sent[0]["props"];
  EXPECT_EQ(props["startup_ms"], 10000);
  EXPECT_EQ(props["api_wait_ms"], 1500);
  EXPECT_EQ(props["api_retries"], 2) << "failures after the first success do not count";
  EXPECT_FALSE(props.contains("home_ready_ms"));
  EXPECT_FALSE(props.contains("first_frame_ms"));

  AppStartTiming::begin();
  AppStartTiming::markHomeReady();
  idle();
  EXPECT_EQ(reports().size(), 1u) << "begin does not restart a stopwatch that reported";
}

TEST_F(AppStartTimingTest, ASlowIpv6TestCountsAsNoAddressAfterTwoSeconds) {
  stalledIpv6.emplace(executor);
  AppStartTiming::begin();
  AppStartTiming::markHomeReady();
  executor.advance(1999ms);
  EXPECT_TRUE(reports().empty());
  AppStartTiming::markHomeReady();
  executor.advance(1ms);
  idle();
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0]["props"]["has_ipv6"], false);
}

TEST_F(AppStartTimingTest, TvModeAndAGlobalAddressAreReported) {
  TvDevice::adoptLaunchArguments({"korvel_vpn", "--television"});
  hasIpv6 = true;
  AppStartTiming::begin();
  AppStartTiming::markHomeReady();
  idle();
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0]["props"]["device_class"], "tv");
  EXPECT_EQ(reports()[0]["props"]["has_ipv6"], true);
}

TEST_F(AppStartTimingTest, NothingIsStampedBeforeTheStart) {
  AppStartTiming::markHomeReady();
  AppStartTiming::observeApi(true);
  AppStartTiming::afterRunApp([](std::function<void()>) { ADD_FAILURE() << "no frame asked for"; });
  executor.advance(120s);
  EXPECT_EQ(AppStartTiming::homeReadyMs(), std::nullopt);
  EXPECT_EQ(AppStartTiming::apiWaitMs(), std::nullopt);
  EXPECT_FALSE(AppStartTiming::sent());
  EXPECT_TRUE(reports().empty());
}

TEST(AppStartTimingVersionTest, ReadsMajorMinorAndAShortBuild) {
  struct Case {
    const char* text;
    std::optional<std::string> version;
  };
  const Case cases[] = {
      {"Microsoft Windows 10.0 (Build 22631)", "10.0"},
      {"6.1 (Build 7601)", "6.1"},
      {"6.3 (Build 200)", "6.3.200"},
      {"10.0 (Build 1)", "10.0.1"},
      {"10.0 Build 22631", std::nullopt},
      {"Linux 6.1.0-18-amd64", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(AppStartTiming::osVersion(c.text), c.version) << c.text;
}

}  // namespace
}  // namespace korvel::app
