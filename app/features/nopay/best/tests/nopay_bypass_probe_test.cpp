// The bypass probe: the smallest answered sample around the tunnel, and the one-way switch to
// measuring through the tunnel when the bypass function says no path exists.

#include "app/features/nopay/best/nopay_bypass_probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/features/best_location/picker/tests/test_catalogue.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

using toolkit::async::Future;

// Replies handed out in order; records the URL lists it was asked with.
struct ScriptedBypass {
  std::deque<std::optional<json::Json>> replies;
  std::vector<std::vector<std::string>> asked;

  NopayBypassFunction function() {
    return [this](std::vector<std::string> urls, time::Duration) {
      asked.push_back(urls);
      std::optional<json::Json> reply;
      if (!replies.empty()) {
        reply = replies.front();
        replies.pop_front();
      }
      return toolkit::async::makeReadyFuture(std::move(reply));
    };
  }
};

class NopayBypassProbeTest : public testing::AppLoopTest {
 protected:
  VpnPackage package = test_catalogue::package("7", "fra-1", "Frankfurt");
  std::string url = test_catalogue::probeUrlOf("fra-1");

  json::Json answer(std::string forUrl, json::Json status, json::Json ms) {
    return json::Json::array({json::Json{{"url", std::move(forUrl)}, {"status", status}, {"ms", ms}}});
  }
  std::optional<time::Duration> measure(NopayBypassProbe& probe, VpnPackage p) {
    return await(probe.measure(std::move(p)).future());
  }
};

TEST_F(NopayBypassProbeTest, KeepsTheSmallestUsableSampleOfTheTarget) {
  struct Case {
    const char* name;
    std::vector<json::Json> replies;
    std::optional<int> ms;
  };
  const std::vector<Case> cases = {
      {"smallest of two", {answer(url, 200, 80), answer(url, 200, 35)}, 35},
      {"a failed sample is passed over", {answer(url, 0, 10), answer(url, 204, 60)}, 60},
      {"zero or text ms is no sample", {answer(url, 200, 0), answer(url, 200, "12")}, std::nullopt},
      {"another URL's answer is not the target's", {answer("https://other/", 200, 5), answer(url, 200, 90)}, 90},
      {"a reply that is not a list", {json::Json{{"url", url}}, answer(url, 200, 44)}, 44},
  };
  for (const Case& c : cases) {
    ScriptedBypass bypass;
    for (const json::Json& r : c.replies) bypass.replies.push_back(r);
    NopayBypassProbe probe({.samples = 2, .channel = bypass.function()});
    const std::optional<time::Duration> rtt = measure(probe, package);
    ASSERT_EQ(rtt.has_value(), c.ms.has_value()) << c.name;
    if (c.ms) {
      EXPECT_EQ(*rtt, std::chrono::milliseconds(*c.ms)) << c.name;
    }
    EXPECT_TRUE(probe.bypass()) << c.name;
    ASSERT_EQ(bypass.asked.size(), 2u) << c.name;
    EXPECT_EQ(bypass.asked[0], std::vector<std::string>{url}) << c.name;
  }
}

// Runs the loop until `done` holds, letting the loopback socket's answers arrive in between
// (at most 5 s of real time).
void settleRealIo(toolkit::async::VirtualExecutor& executor, const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < until) {
    executor.runUntilIdle();
    if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST_F(NopayBypassProbeTest, NoBypassPathSwitchesToTheTunnelForGood) {
  // The platform's own bypass function: there is no path around the tunnel. The tunnel probe
  // then measures the loopback discard port, where nothing answers.
  NopayBypassProbe probe({.samples = 2, .timeout = std::chrono::seconds(1)});
  EXPECT_TRUE(probe.bypass());
  Future<std::optional<time::Duration>> first = probe.measure(package).future();
  executor.advanceUntil([&] { return !probe.bypass(); }, std::chrono::seconds(1));
  EXPECT_FALSE(probe.bypass());
  probe.close();
  // The tunnel's measurement runs on a real socket: the test ends only once it has ended, so
  // nothing of it outlives the test's executor.
  settleRealIo(executor, [&] { return first.isReady(); });
  ASSERT_TRUE(first.isReady());
  EXPECT_TRUE(logs.containsFragment("no bypass path, measuring through the tunnel"));

  // Once off, the bypass is not asked again.
  ScriptedBypass bypass;
  bypass.replies.push_back(std::nullopt);
  NopayBypassProbe scripted({.samples = 2, .channel = bypass.function()});
  Future<std::optional<time::Duration>> a = scripted.measure(package).future();
  Future<std::optional<time::Duration>> b = scripted.measure(package).future();
  scripted.close();
  settleRealIo(executor, [&] { return a.isReady() && b.isReady(); });
  ASSERT_TRUE(a.isReady() && b.isReady());
  EXPECT_EQ(bypass.asked.size(), 1u);
  EXPECT_FALSE(scripted.bypass());
}

TEST_F(NopayBypassProbeTest, APackageWithoutAnHttpsTargetIsNotMeasured) {
  ScriptedBypass bypass;
  NopayBypassProbe probe({.channel = bypass.function()});
  for (const char* probeUrl : {"http://127.0.0.1/x", "https://", ""}) {
    EXPECT_FALSE(measure(probe, test_catalogue::package("8", "ams-1", "Amsterdam", std::string(probeUrl))).has_value())
        << probeUrl;
  }
  EXPECT_TRUE(bypass.asked.empty());
  EXPECT_TRUE(probe.bypass());
}

}  // namespace
}  // namespace korvel::app
