/*
 * Checks how the routing text and the application count become a split mode with its counts, and
 * which properties the connection event gets from it. The plain cases call fromRouting directly,
 * with no loop or threads. The compute cases use a real worker pool, so they have to pump the
 * event loop until the future settles. One of them shuts the pool down first, to show that a
 * failed read is still reported as a split.
 */
#include "app/services/draxo/native/draxo_split_summary.h"

#include <gtest/gtest.h>

#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

struct RoutingCase {
  const char* name;
  std::int64_t apps;
  std::optional<std::string> routing;
  bool hasRouting;
  DraxoSplitSummary expected;
};

TEST(DraxoSplitSummaryTest, TheRoutingAndTheApplicationsGiveTheMode) {
  // The expected values are the mode, the rules, the applications and the applied flag. Three
  // rules with two applications give "mixed", 3, 2, true. With the has-routing flag off the same
  // kind of rule is not even counted, so one application gives "apps", 0, 1, true.
  const RoutingCase cases[] = {
      {"nothing", 0, std::nullopt, false, {"off", 0, 0, false}},
      {"empty rules, rest direct", 0, R"({"rules":[],"others":"direct"})", true, {"off", 0, 0, false}},
      {"empty rules, rest through a country", 0, R"({"rules":[],"others":"de"})", true, {"domains", 0, 0, true}},
      {"no rules, rest elsewhere", 0, R"({"others":"proxy"})", true, {"domains", 0, 0, true}},
      {"no rules, rest not a text", 0, R"({"others":7})", true, {"off", 0, 0, false}},
      {"three rules and two routes", 2, R"({"rules":[{},{},{}],"others":"direct"})", true, {"mixed", 3, 2, true}},
      {"rules but no routing digest", 1, R"({"rules":[{}]})", false, {"apps", 0, 1, true}},
      {"not JSON, one application", 1, "rules: all", true, {"apps", 0, 1, true}},
      {"not an object", 0, "[1,2]", true, {"off", 0, 0, false}},
      {"rules not a list", 0, R"({"rules":{"a":1},"others":"x"})", true, {"domains", 0, 0, true}},
      {"empty text", 3, "", true, {"apps", 0, 3, true}},
  };
  for (const RoutingCase& c : cases) {
    EXPECT_EQ(DraxoSplitSummary::fromRouting(c.apps, c.routing, c.hasRouting), c.expected) << c.name;
  }
}

// The objects are compared whole, so a "split_applied" of false in the "off" result would fail the
// test as an extra key.
TEST(DraxoSplitSummaryTest, PropsNameTheAppliedFlagOnlyForASplit) {
  const json::Json off = DraxoSplitSummary::fromRouting(0, std::nullopt, false).props();
  EXPECT_EQ(off, json::Json::parse(R"({"split_mode":"off","split_rules":0,"split_apps":0})"));
  const json::Json mixed = DraxoSplitSummary{"mixed", 3, 2, true}.props();
  EXPECT_EQ(mixed, json::Json::parse(R"({"split_mode":"mixed","split_rules":3,"split_apps":2,"split_applied":true})"));
}

class DraxoSplitComputeTest : public testing::AppLoopTest {
 protected:
  // The job runs on a real thread, so the loop may run dry before the result arrives. It is
  // therefore run again and again until the future is ready, for ten seconds at the longest.
  template <class T>
  toolkit::async::Future<T> finish(toolkit::async::Future<T> f) {
    EXPECT_TRUE(executor.pumpUntil(
        [&] {
          executor.runUntilIdle();
          return f.isReady();
        },
        10s));
    return f;
  }
  std::shared_ptr<toolkit::async::WorkerPool> workers = std::make_shared<toolkit::async::WorkerPool>(1);
  ~DraxoSplitComputeTest() override { workers->shutdown(); }
};

// The envelope would not parse, and the future is ready without a turn of the loop: both show that
// nothing was read.
TEST_F(DraxoSplitComputeTest, WithoutRoutingTheEnvelopeIsNotRead) {
  auto summary = DraxoSplitSummary::compute(workers, 2, "not even JSON", false);
  ASSERT_TRUE(summary.isReady());
  EXPECT_EQ(summary.value(), (DraxoSplitSummary{"apps", 0, 2, true}));
}

TEST_F(DraxoSplitComputeTest, TheEnvelopesRoutingIsReadOnTheWorkers) {
  json::Json envelope = json::Json::object();
  // The routing is JSON held as text inside the envelope, so it is parsed a second time after the
  // envelope. Two rules and one application give "mixed", 2, 1.
  envelope["routing"] = R"({"rules":[{"domain":"a.example"},{"domain":"b.example"}],"others":"direct"})";
  auto summary = DraxoSplitSummary::compute(workers, 1, envelope.dump(), true);
  EXPECT_FALSE(summary.isReady()) << "the envelope was parsed on the event loop";
  EXPECT_EQ(finish(summary).value(), (DraxoSplitSummary{"mixed", 2, 1, true}));

  // Routing that is not a text reads as none.
  envelope["routing"] = json::Json::object();
  EXPECT_EQ(finish(DraxoSplitSummary::compute(workers, 0, envelope.dump(), true)).value(),
            (DraxoSplitSummary{"off", 0, 0, false}));
}

TEST_F(DraxoSplitComputeTest, AFailedWorkerStillReportsASplit) {
  workers->shutdown();  // the job fails with a cancellation
  // A successful read of "{}" would find no routing and give "off", so "domains" with 0 rules can
  // come from the failure path alone.
  EXPECT_EQ(finish(DraxoSplitSummary::compute(workers, 0, "{}", true)).value(),
            (DraxoSplitSummary{"domains", 0, 0, true}));
  EXPECT_EQ(finish(DraxoSplitSummary::compute(workers, 4, "{}", true)).value(),
            (DraxoSplitSummary{"mixed", 0, 4, true}));
}

}  // namespace
}  // namespace korvel::app
