#include "testing/fakes/channels/fake_reconnect_hold_channel.h"

#include "testing/fakes/channels/tests/fake_runner_test_support.h"

namespace korvel::testing::fakes {
namespace {

using namespace std::chrono_literals;
using toolkit::channels::EncodableList;

class ReconnectHoldFakeTest : public FakeRunnerTest {
 protected:
  Outcome arm(Value arguments) { return call(hold, "arm", std::move(arguments)); }
  Outcome arm(std::int64_t token) { return arm(Map{{"token", token}}); }
  Outcome release(std::optional<std::int64_t> token) {
    return call(hold, "release", token ? Map{{"token", *token}} : Map{});
  }
  FakeReconnectHoldChannel& fake() { return runner.hold; }
};

struct HoldTimeCase {
  const char* name;
  toolkit::channels::EncodableMap arguments;
  time::Duration holds;
};

TEST_F(ReconnectHoldFakeTest, HoldTimeOfOneArm) {
  const HoldTimeCase cases[] = {
      {"absent", Map{{"token", 1}}, 75s},
      {"zero", Map{{"token", 1}, {"timeoutMs", 0}}, 75s},
      {"negative", Map{{"token", 1}, {"timeoutMs", -5}}, 75s},
      {"below the shortest", Map{{"token", 1}, {"timeoutMs", 1000}}, 5s},
      {"within", Map{{"token", 1}, {"timeoutMs", std::int64_t{30000}}}, 30s},
      {"beyond the longest", Map{{"token", 1}, {"timeoutMs", 600000}}, 120s},
      {"not an integer", Map{{"token", 1}, {"timeoutMs", "30000"}}, 75s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto at = clock.now();
    ASSERT_EQ(arm(c.arguments), Outcome::success(true));
    EXPECT_EQ(fake().deadline(), at + c.holds);
    executor.advance(c.holds - 1ms);
    EXPECT_TRUE(fake().armed());
    executor.advance(1ms);
    EXPECT_FALSE(fake().armed()) << "ends by itself at its deadline";
    EXPECT_EQ(fake().releases().back().reason, "deadline");
    EXPECT_EQ(fake().releases().back().at, at + c.holds);
  }
}

TEST_F(ReconnectHoldFakeTest, ASeriesEndsAtItsCeiling) {
  const auto start = clock.now();
  ASSERT_EQ(arm(1), Outcome::success(true));
  EXPECT_EQ(fake().deadline(), start + 75s);
  executor.advance(60s);
  ASSERT_EQ(arm(2), Outcome::success(true));
  EXPECT_EQ(fake().deadline(), start + 135s);
  executor.advance(60s);
  ASSERT_EQ(arm(3), Outcome::success(true));
  EXPECT_EQ(fake().deadline(), start + 150s) << "not 195 s: the series began at the first arm";
  EXPECT_EQ(fake().token(), 3);
  EXPECT_EQ(fake().seriesStart(), start);

  executor.advance(30s);
  EXPECT_FALSE(fake().armed());
  ASSERT_EQ(fake().releases().size(), 1u) << "replacing arms release nothing";
  EXPECT_EQ(fake().releases()[0].reason, "deadline");

  // A release ends the series: the next arm starts a new one.
  const auto again = clock.now();
  ASSERT_EQ(arm(4), Outcome::success(true));
  EXPECT_EQ(fake().deadline(), again + 75s);
}

TEST_F(ReconnectHoldFakeTest, AnArmAtTheCeilingBeforeTheDeadlineFiredIsRefused) {
  // The late arm is due at 150 s like the deadline, and was scheduled before it, so it
  // finds the hold still armed with its ceiling reached.
  fake().script("arm", {Reply::behave(), Reply::after(150s, Reply::behave()), Reply::behave()});
  ASSERT_EQ(arm(Map{{"token", 1}, {"timeoutMs", 120000}}), Outcome::success(true));
  auto late = send(hold, "arm", Map{{"token", 3}});
  executor.advance(100s);
  ASSERT_EQ(arm(Map{{"token", 2}, {"timeoutMs", 120000}}), Outcome::success(true));
  EXPECT_EQ(fake().deadline(), fake().seriesStart().value() + 150s);
  executor.advance(50s);
  EXPECT_EQ(answered(late), Outcome::success(false));
  EXPECT_FALSE(fake().armed());
  ASSERT_EQ(fake().releases().size(), 1u);
  EXPECT_EQ(fake().releases()[0].reason, "ceiling reached");
  EXPECT_EQ(fake().refusals.back(), "KorvelVPN reconnect hold refused: ceiling (1460)");
}

TEST_F(ReconnectHoldFakeTest, DeadlinesRunOnMonotonicTimeNotTheWallClock) {
  ASSERT_EQ(arm(1), Outcome::success(true));
  clock.setWallTime(clock.wallNow() + std::chrono::hours(2));
  executor.runUntilIdle();
  EXPECT_TRUE(fake().armed()) << "a wall clock jump ends no hold";
  clock.setWallTime(clock.wallNow() - std::chrono::hours(4));
  executor.advance(75s);
  EXPECT_FALSE(fake().armed()) << "nor keeps one";
}

TEST_F(ReconnectHoldFakeTest, ReleasesMatchTheArmedToken) {
  ASSERT_EQ(arm(5), Outcome::success(true));
  EXPECT_EQ(release(4), Outcome::success(true));
  EXPECT_TRUE(fake().armed()) << "a stale release leaves the newer hold";
  EXPECT_EQ(release(5), Outcome::success(true));
  EXPECT_FALSE(fake().armed());
  ASSERT_EQ(arm(6), Outcome::success(true));
  EXPECT_EQ(release(std::nullopt), Outcome::success(true));
  EXPECT_FALSE(fake().armed());
  ASSERT_EQ(fake().releases().size(), 2u);
  EXPECT_EQ(fake().releases()[1].reason, "released by the app");
  EXPECT_EQ(release(std::nullopt), Outcome::success(true));
  EXPECT_EQ(fake().releases().size(), 2u) << "nothing in force, nothing released";
}

TEST_F(ReconnectHoldFakeTest, AnArmWithoutAnIntegerTokenIsRefusedAndLeavesTheHold) {
  ASSERT_EQ(arm(7), Outcome::success(true));
  EXPECT_EQ(arm(Map{{"token", "8"}}), Outcome::success(false));
  EXPECT_EQ(arm(Map{}), Outcome::success(false));
  EXPECT_EQ(fake().token(), 7);
}

TEST_F(ReconnectHoldFakeTest, AFailedArmReleasesOnlyTheHoldOfItsOwnToken) {
  ASSERT_EQ(arm(1), Outcome::success(true));
  fake().failArmsAt = "nodes";
  EXPECT_EQ(arm(2), Outcome::success(false));
  EXPECT_TRUE(fake().armed()) << "the hold of token 1 stays in force";
  EXPECT_EQ(arm(1), Outcome::success(false));
  EXPECT_FALSE(fake().armed());
  EXPECT_EQ(fake().releases().back().reason, "arm failed");
  EXPECT_EQ(fake().refusals.size(), 2u);
}

TEST_F(ReconnectHoldFakeTest, NodesAsTheRunnerReadsThem) {
  EncodableList forty;
  for (int i = 1; i <= 40; ++i) forty.emplace_back("198.51.100." + std::to_string(i));
  struct Case {
    const char* name;
    Value nodes;
    std::vector<std::string> kept;
  } cases[] = {
      {"blanks, brackets and repeats",
       EncodableList{" 203.0.113.5 ", "[2001:db8::1]", "203.0.113.5", 7},
       {"203.0.113.5", "2001:db8::1"}},
      {"zero addresses, names and long texts",
       EncodableList{"0.0.0.0", "::", "node.example.test", std::string(65, '1'), "\t203.0.113.9"},
       {}},
      {"at most 32", forty, {}},
      {"not a list", Value("203.0.113.5"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(arm(Map{{"token", 1}, {"nodes", c.nodes}, {"allowDns", true}}), Outcome::success(true));
    if (std::string(c.name) == "at most 32") {
      ASSERT_EQ(fake().nodes().size(), 32u);
      EXPECT_EQ(fake().nodes().back(), "198.51.100.32");
    } else {
      EXPECT_EQ(fake().nodes(), c.kept);
    }
    EXPECT_TRUE(fake().allowDns());
  }
}

}  // namespace
}  // namespace korvel::testing::fakes
