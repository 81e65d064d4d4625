// The test drive's best-location page on the tester's virtual time: the events it writes to
// the engine's sink, one row per city, the current rule, and how a choice is applied.

#include "app/features/nopay/best/nopay_best_location_page.h"

#include <gtest/gtest.h>

#include "app/features/nopay/best/tests/best_page_fixture.h"
#include "app/utils/testing/app_screenshots.h"

namespace korvel::app {
namespace {

using namespace nopay_best_testing;
using Page = NopayBestLocationPage;

class NopayBestLocationPageTest : public ::testing::Test {
 protected:
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 720}}};
  BestPageFixture f{tester, screen_testing::shippedTexts("en")};

  void measure() {
    f.tapKey(Page::kStartKey);
    f.runToEnd();
  }
};

TEST_F(NopayBestLocationPageTest, OpenedAsTheChangeLocationPageOpensItMeasuresThroughTheTunnelAfterTheFirstTry) {
  // Nothing answers on the loopback discard port, so the search fails; the platform has no
  // bypass path, so only the first start reads "bypass".
  f.open(/*scripted=*/false);
  ASSERT_TRUE(f.pageShown());
  ASSERT_EQ(f.engine->named("nopay_tap").size(), 1u);
  EXPECT_EQ(f.engine->named("nopay_tap")[0].props, (json::Json{{"target", "find_best"}}));

  measure();
  EXPECT_TRUE(f.shows(Page::kRetryKey));
  f.tapKey(Page::kRetryKey);
  f.runToEnd();

  const std::vector<Event> started = f.engine->named("nopay_best_location_started");
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0].props, (json::Json{{"full", false}, {"locations", 6}, {"via", "bypass"}, {"switches_left", 1}}));
  EXPECT_EQ(started[1].props["via"], "tunnel");
  const std::vector<Event> finished = f.engine->named("nopay_best_location_finished");
  ASSERT_EQ(finished.size(), 2u);
  EXPECT_EQ(finished[0].props["result"], "failed");
  EXPECT_EQ(finished[0].props["reachable"], 0);
  EXPECT_FALSE(finished[0].props.contains("best"));

  // Back without a choice: the opener answers false and the page has gone.
  f.navigator().pop();
  f.settle();
  ASSERT_TRUE(f.opening->isReady());
  EXPECT_FALSE(f.opening->value());
  EXPECT_FALSE(f.pageShown());
}

TEST_F(NopayBestLocationPageTest, ShowsOneRowPerCityAndLogsTheBestAgainstTheCurrentLocation) {
  // de1 (current) and de2 share Frankfurt; de2 answers faster. Finland never answers.
  f.source->current = "de1";
  f.engine->options = {NopayLocationOption{.id = "de2", .label = "Frankfurt 2"}};
  f.open();
  measure();

  EXPECT_TRUE(f.shows(std::string(Page::kRowKeyPrefix) + "de2"));
  EXPECT_FALSE(f.shows(std::string(Page::kRowKeyPrefix) + "de1"));
  EXPECT_TRUE(f.shows(std::string(Page::kRowKeyPrefix) + "fi1"));
  // The fastest row is in the current city: the lead says so and the button stays.
  EXPECT_TRUE(f.showsText("You are already on the fastest location."));
  EXPECT_TRUE(f.showsText("STAY IN FRANKFURT"));

  const std::vector<Event> finished = f.engine->named("nopay_best_location_finished");
  ASSERT_EQ(finished.size(), 1u);
  const json::Json& p = finished[0].props;
  EXPECT_EQ(p["result"], "done");
  EXPECT_EQ(p["via"], "bypass");
  EXPECT_EQ(p["locations"], 6);
  EXPECT_EQ(p["reachable"], 5);  // every measured package, before the per-city rows
  EXPECT_EQ(p["best"], "Frankfurt 2");
  EXPECT_EQ(p["best_ms"], 30);
  EXPECT_EQ(p["best_is_current"], true);
  EXPECT_EQ(p["current_ms"], 40);
  EXPECT_FALSE(p.contains("best_mbps"));
}

TEST_F(NopayBestLocationPageTest, AnUnansweredPackageInAMeasuredCityGetsNoRowAndTheCityStaysCurrent) {
  // The current package never answers, but another one in its city does.
  f.latencies.erase("de1");
  f.source->current = "de1";
  f.open();
  measure();

  EXPECT_TRUE(f.shows(std::string(Page::kRowKeyPrefix) + "de2"));
  EXPECT_FALSE(f.shows(std::string(Page::kRowKeyPrefix) + "de1"));
  EXPECT_TRUE(f.showsText("STAY IN FRANKFURT"));
  const json::Json p = f.engine->named("nopay_best_location_finished").at(0).props;
  EXPECT_EQ(p["reachable"], 4);
  EXPECT_EQ(p["best_is_current"], true);
  EXPECT_FALSE(p.contains("current_ms"));
}

TEST_F(NopayBestLocationPageTest, ApplyingTheCurrentLocationClosesWithoutAskingTheSource) {
  f.source->current = "de2";
  f.open();
  measure();
  f.tapKey(Page::kApplyKey);
  f.settle();

  EXPECT_TRUE(f.source->applied.empty());
  ASSERT_TRUE(f.result->isReady());
  EXPECT_EQ(f.result->value(), std::optional<bool>(false));
  const std::vector<Event> chosen = f.engine->named("nopay_best_location_chosen");
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].props, (json::Json{{"to", "fra-2"}, {"place", 1}, {"ms", 30}, {"current", true}, {"ok", true}}));
}

TEST_F(NopayBestLocationPageTest, AFailedSwitchStaysOpenWithTheMessageAndTheNextOneCloses) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> waitSeconds;
    const char* errCode;
  };
  for (const Case& c : {Case{"wait", 40, "switch_wait"}, Case{"failure", std::nullopt, "switch_failed"}}) {
    SCOPED_TRACE(c.name);
    BestPageFixture g{tester, screen_testing::shippedTexts("en")};
    g.source->current = "fr1";
    g.source->answers = {false, true};
    g.source->failure = "Wait before the next switch";
    g.engine->shown.switchWaitSeconds = c.waitSeconds;
    g.open();
    g.tapKey(Page::kStartKey);
    g.runToEnd();
    // Take the second row (Berlin), not the fastest.
    g.tapKey(std::string(Page::kRowKeyPrefix) + "de3");
    g.tapKey(Page::kApplyKey);
    g.settle();

    ASSERT_EQ(g.source->applied, std::vector<std::string>{"de3"});
    ASSERT_TRUE(g.pageShown());
    EXPECT_TRUE(g.showsText("Wait before the next switch"));
    std::vector<Event> chosen = g.engine->named("nopay_best_location_chosen");
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].props, (json::Json{{"to", "ber-1"}, {"place", 2}, {"ms", 55}, {"current", false},
                                           {"ok", false}, {"err_code", c.errCode}}));

    g.tapKey(Page::kApplyKey);
    g.settle();
    ASSERT_TRUE(g.result->isReady());
    EXPECT_EQ(g.result->value(), std::optional<bool>(true));
    chosen = g.engine->named("nopay_best_location_chosen");
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[1].props["ok"], true);
    EXPECT_FALSE(chosen[1].props.contains("err_code"));
    g.controller->dispose();
  }
}

TEST_F(NopayBestLocationPageTest, AStartedMeasurementEndsInTheLogExactlyOnce) {
  struct Case {
    const char* name;
    bool cancelFirst;
  };
  for (const Case& c : {Case{"closed while measuring", false}, Case{"cancelled, then closed", true}}) {
    SCOPED_TRACE(c.name);
    BestPageFixture g{tester, screen_testing::shippedTexts("en")};
    // The bypass answers only after a while, so the search is still running.
    g.bypassDelay = 2s;
    g.open();
    g.tapKey(Page::kStartKey);
    ASSERT_TRUE(g.page().controller().running());
    ASSERT_TRUE(g.shows(Page::kCancelKey));
    if (c.cancelFirst) g.tapKey(Page::kCancelKey);
    g.close();
    const std::vector<Event> finished = g.engine->named("nopay_best_location_finished");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].props["result"], "cancelled");
  }
}

}  // namespace
}  // namespace korvel::app
