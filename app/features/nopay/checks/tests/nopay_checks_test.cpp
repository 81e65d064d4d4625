// The route checks' timing rules on virtual time, with a probe that answers as scripted: the
// foreign category's two-of-three rule, the re-look at sites that were too slow, the repeat of
// a pass that looks like an outage, the background pass's gates and its change-only reports,
// the summary, the user's own check, the post-end network check and the speed measurement.

#include "app/features/nopay/checks/nopay_checks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/features/nopay/checks/nopay_post_end_net.h"
#include "app/features/nopay/checks/nopay_speed_probe.h"
#include "app/features/nopay/checks/tests/scripted_probe.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;
using namespace std::chrono_literals;
using checks_testing::failAfter;
using checks_testing::okAfter;
using checks_testing::ProbeStep;
using checks_testing::ScriptedProbe;
using checks_testing::timesOut;

const std::string kF1 = "https://f1.test/generate_204";
const std::string kF2 = "https://f2.test/";
const std::string kF3 = "https://f3.test/";
const std::string kVideo = "https://video.test/";
const std::string kSocial = "https://social.test/";
const std::string kMessenger = "https://messenger.test/";
const std::string kRu = "https://ru.test/";

NopayCheckTargets testTargets() {
  return {.foreign = {kF1, kF2, kF3},
          .video = kVideo,
          .social = kSocial,
          .messenger = kMessenger,
          .speed = "https://speed.test/__down?bytes=3000000",
          .localDirect = {{"RU", kRu}, {"DE", "https://de.test/"}}};
}

struct Event {
  std::string name;
  json::Json props;
};

class NopayChecksTest : public ::testing::Test {
 public:
  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  async::Executor::Scope scope{executor};
  std::shared_ptr<ScriptedProbe> probe = std::make_shared<ScriptedProbe>();
  std::vector<Event> events;
  // What the tunnel-connected question answers; none: it fails.
  std::optional<bool> tunnelUp = true;
  int tunnelAsks = 0;

  NopayChecksDeps deps() {
    return {.log = [this](const std::string& name, const json::Json& props) { events.push_back({name, props}); },
            .probe = probe,
            .tunnelConnected =
                [this] {
                  ++tunnelAsks;
                  async::Completer<bool> answer;
                  if (tunnelUp) {
                    answer.complete(*tunnelUp);
                  } else {
                    answer.completeError(std::make_exception_ptr(std::runtime_error("no native side")));
                  }
                  return answer.future();
                },
            .targets = testTargets()};
  }

  NopayChecks checks{deps()};

  template <class T>
  T finish(async::Task<T> task, std::chrono::seconds limit = 60s) {
    EXPECT_TRUE(executor.advanceUntil([&] { return task.future().isReady(); }, limit));
    return task.future().value();
  }
  NopayCheckRun runOnce(NopayCheckRunKind kind, bool settle = false) { return finish(checks.run(kind, 3s, settle)); }

  std::vector<Event> named(const std::string& name) const {
    std::vector<Event> out;
    for (const Event& e : events) {
      if (e.name == name) out.push_back(e);
    }
    return out;
  }
  std::vector<std::chrono::milliseconds> timeoutsFor(const std::string& url) const {
    std::vector<std::chrono::milliseconds> out;
    for (const auto& call : probe->calls) {
      if (call.url == url) out.push_back(call.timeout);
    }
    return out;
  }
};

NopayCheckResult resultOf(const NopayCheckRun& run, NopayCheckCategory category) {
  return nopayCheckResultOf(run.results, category).value_or(NopayCheckResult{.err = "absent"});
}

TEST_F(NopayChecksTest, ForeignPassesOnTheSecondAnswerAndFailsWithTheFirstCodeThatArrived) {
  struct Case {
    const char* name;
    ProbeStep f1, f2, f3;
    NopayCheckResult expected;
    // When the pass ends (the other sites answer at 50 ms).
    std::int64_t runMs;
  };
  const std::vector<Case> cases = {
      {"ok, ok, slow: done at the second ok", okAfter(100), okAfter(200), okAfter(2900), {.ok = true, .ms = 100}, 200},
      {"ok, timeout, refused", okAfter(100), timesOut(), failAfter(400, "refused"), {.ok = false, .ms = 3000, .err = "refused"}, 3000},
      {"the time-out arrives first", okAfter(100), failAfter(300, "timeout"), failAfter(400, "refused"),
       {.ok = false, .ms = 400, .err = "timeout"}, 400},
      {"a redirect answer fails", okAfter(100), failAfter(120, "http_3xx"), failAfter(130, "http_4xx"),
       {.ok = false, .ms = 130, .err = "http_3xx"}, 130},
  };
  for (const Case& c : cases) {
    probe->script(kF1, {c.f1});
    probe->script(kF2, {c.f2});
    probe->script(kF3, {c.f3});
    const NopayCheckRun run = runOnce(NopayCheckRunKind::initial);
    EXPECT_EQ(resultOf(run, NopayCheckCategory::foreign), c.expected) << c.name;
    EXPECT_EQ(run.ms, c.runMs) << c.name;
    EXPECT_EQ(run.passesPick(), c.expected.ok) << c.name;
    executor.advance(5s);  // the ignored probes run out
  }
}

TEST_F(NopayChecksTest, AnInitialRunLooksOnceMoreAtSlowSitesOnlyWhenForeignPassed) {
  checks.configure("ru", true, /*measureSpeed=*/true);
  probe->mbps = 42;
  probe->script(kVideo, {timesOut()});                // twice too slow
  probe->script(kSocial, {timesOut(), okAfter(80)});  // answers the second time
  probe->script(kRu, {failAfter(60, "refused")});     // a real failure is not looked at again
  const NopayCheckRun run = runOnce(NopayCheckRunKind::initial);

  EXPECT_EQ(timeoutsFor(kF1), (std::vector<std::chrono::milliseconds>{3000ms}));
  EXPECT_EQ(timeoutsFor(kVideo), (std::vector<std::chrono::milliseconds>{2200ms, 1200ms}));
  EXPECT_EQ(timeoutsFor(kSocial), (std::vector<std::chrono::milliseconds>{2200ms, 1200ms}));
  EXPECT_EQ(timeoutsFor(kRu), (std::vector<std::chrono::milliseconds>{2200ms}));
  ASSERT_EQ(probe->speedCalls.size(), 1u);
  EXPECT_EQ(probe->speedCalls[0].timeout, 1500ms);

  EXPECT_EQ(resultOf(run, NopayCheckCategory::video), (NopayCheckResult{.ok = false, .ms = 1200, .err = "unchecked"}));
  EXPECT_EQ(resultOf(run, NopayCheckCategory::social), (NopayCheckResult{.ok = true, .ms = 80}));
  EXPECT_EQ(resultOf(run, NopayCheckCategory::localDirect), (NopayCheckResult{.ok = false, .ms = 60, .err = "refused"}));
  EXPECT_EQ(run.mbps, 42);
  const std::vector<Event> logged = named("nopay_checks_result");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].props["run"], "initial");
  EXPECT_EQ(logged[0].props["retry"], true);
  EXPECT_EQ(logged[0].props["speed"], json::Json({{"mbps", 42}}));

  // With the foreign sites failing, a slow site stays "timeout" and nothing is looked at again.
  probe->calls.clear();
  probe->script(kF1, {failAfter(10, "reset")});
  probe->script(kF2, {failAfter(10, "reset")});
  const NopayCheckRun failed = runOnce(NopayCheckRunKind::afterSwitch);
  EXPECT_EQ(resultOf(failed, NopayCheckCategory::video).err, "timeout");
  EXPECT_EQ(timeoutsFor(kVideo).size(), 1u);
  EXPECT_FALSE(named("nopay_checks_result").back().props.contains("retry"));
}

TEST_F(NopayChecksTest, ACheckedPassRepeatsAnOutageOrAnyFailureRightAfterConnecting) {
  struct Case {
    const char* name;
    bool justConnected;
    std::vector<std::string> failing;  // fail in the first pass only
    bool repeated;
  };
  const std::vector<Case> cases = {
      {"two time-outs look like an outage", false, {kVideo, kSocial}, true},
      {"one time-out is a result", false, {kVideo}, false},
      {"within 10 s of connecting any failure repeats", true, {kMessenger}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    probe->steps.clear();
    probe->calls.clear();
    events.clear();
    for (const std::string& url : c.failing) probe->script(url, {timesOut(), okAfter(50)});
    executor.advance(30s);  // away from any earlier connect
    if (c.justConnected) checks.markConnected();
    const NopayCheckRun run = runOnce(NopayCheckRunKind::change);
    EXPECT_EQ(probe->callsTo(kF1), c.repeated ? 2u : 1u);
    EXPECT_EQ(run.failed().empty(), c.repeated) << "only the second pass's results are kept";
    EXPECT_EQ(named("nopay_checks_result").at(0).props.contains("retry"), c.repeated);
    if (c.repeated) {
      // The second pass starts 2.5 s after the first one ended (3 s time-out).
      const auto second = probe->calls.back().at;
      EXPECT_GE(second.count(), probe->calls.front().at.count() + 5500);
    }
  }
}

TEST_F(NopayChecksTest, ASettledRunWaitsUntilTheTunnelHasSettled) {
  checks.markConnected();
  executor.advance(400ms);
  const NopayCheckRun run = runOnce(NopayCheckRunKind::afterSwitch, /*settle=*/true);
  ASSERT_FALSE(probe->calls.empty());
  EXPECT_EQ(probe->calls.front().at, 1500ms);
  // Settled runs are checked passes: the sites get the whole time-out.
  EXPECT_EQ(timeoutsFor(kVideo), (std::vector<std::chrono::milliseconds>{3000ms}));
  EXPECT_EQ(run.ms, 50) << "the settle wait is not part of the run's time";
}

TEST_F(NopayChecksTest, BackgroundPassesStayAwayFromFreshTunnelsResumesAndDownTunnels) {
  struct Case {
    const char* name;
    std::function<void(NopayChecksTest&)> before;
    bool probes;
  };
  const std::vector<Case> cases = {
      {"within 1.5 s of connecting", [](NopayChecksTest& t) { t.checks.markConnected(); t.executor.advance(1400ms); }, false},
      {"within 2 s of a resume", [](NopayChecksTest& t) { t.checks.holdAfterResume(); t.executor.advance(1900ms); }, false},
      {"the tunnel is down", [](NopayChecksTest& t) { t.tunnelUp = false; }, false},
      {"the native side cannot say", [](NopayChecksTest& t) { t.tunnelUp = std::nullopt; }, true},
      {"after the hold", [](NopayChecksTest& t) { t.checks.holdAfterResume(); t.executor.advance(2s); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    executor.advance(30s);
    tunnelUp = true;
    probe->calls.clear();
    c.before(*this);
    finish(checks.backgroundPass());
    EXPECT_EQ(!probe->calls.empty(), c.probes);
  }
}

TEST_F(NopayChecksTest, TheBackgroundTimerReportsOnlyChangesAndTheSummaryCoversTheRuns) {
  executor.advance(30s);
  checks.startBackground();
  executor.advance(59s);
  EXPECT_TRUE(probe->calls.empty()) << "the first pass comes a period after the start";
  executor.advance(2s);
  EXPECT_EQ(probe->callsTo(kF1), 1u);
  EXPECT_TRUE(named("nopay_checks_result").empty()) << "nothing to compare the first pass with";
  executor.advance(60s);
  EXPECT_EQ(probe->callsTo(kF1), 2u);
  EXPECT_TRUE(named("nopay_checks_result").empty()) << "unchanged";

  probe->script(kSocial, {failAfter(40, "reset")});
  executor.advance(60s);
  std::vector<Event> logged = named("nopay_checks_result");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].props["run"], "change");
  EXPECT_EQ(logged[0].props["social"], json::Json({{"ok", false}, {"ms", 40}, {"err", "reset"}}));

  checks.finish();
  logged = named("nopay_checks_result");
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[1].props, json::Json({{"run", "final"},
                                         {"via", "tunnel"},
                                         {"ms", 0},
                                         {"foreign", {{"ok", true}, {"ms", 0}}},
                                         {"video", {{"ok", true}, {"ms", 0}}},
                                         {"social", {{"ok", false}, {"ms", 0}}},
                                         {"messenger", {{"ok", true}, {"ms", 0}}},
                                         {"runs", 3},
                                         {"fails", {{"social", 1}}}}));
  // The timer is gone and the memory is empty: nothing more is probed or logged.
  executor.advance(180s);
  checks.finish();
  EXPECT_EQ(probe->callsTo(kF1), 3u);
  EXPECT_EQ(named("nopay_checks_result").size(), 2u);
}

TEST_F(NopayChecksTest, TheUsersOwnSiteIsCheckedOnceAndNeverLogged) {
  NopayCheckResult bad = finish(checks.checkCustom("not an address"));
  EXPECT_EQ(bad, (NopayCheckResult{.ok = false, .ms = 0, .err = "other"}));
  EXPECT_TRUE(probe->calls.empty());
  EXPECT_TRUE(events.empty());

  probe->script("https://my-site.test", {okAfter(70)});
  const NopayCheckResult good = finish(checks.checkCustom("  my-site.test "));
  EXPECT_EQ(good, (NopayCheckResult{.ok = true, .ms = 70}));
  ASSERT_EQ(probe->calls.size(), 1u);
  EXPECT_EQ(probe->calls[0].timeout, 3000ms);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "nopay_custom_check");
  EXPECT_EQ(events[0].props, json::Json({{"ok", true}, {"ms", 70}}));
}

TEST_F(NopayChecksTest, ThePostEndCheckTriesAgainOnlyAfterAQuickFailure) {
  struct Case {
    const char* name;
    std::deque<ProbeStep> first, national;
    bool ok;
    std::size_t rounds;
    json::Json event;
  };
  const std::vector<Case> cases = {
      {"quick failure, then online", {failAfter(100, "refused"), okAfter(60)}, {failAfter(80, "dns"), okAfter(90)},
       true, 2, {{"ok", true}, {"ms", 2190}}},
      {"slow failure: no second round", {timesOut()}, {failAfter(700, "reset")}, false, 1,
       {{"ok", false}, {"ms", 3000}, {"err_code", "timeout"}}},
      {"one answer is enough", {failAfter(40, "refused")}, {okAfter(30)}, true, 1, {{"ok", true}, {"ms", 40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    probe->calls.clear();
    events.clear();
    probe->script(kF1, c.first);
    probe->script(kRu, c.national);
    NopayPostEndNet postEnd(deps());
    EXPECT_EQ(finish(postEnd.run()), c.ok);
    EXPECT_EQ(probe->callsTo(kF1), c.rounds);
    EXPECT_EQ(probe->callsTo(kRu), c.rounds);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "nopay_post_end_net");
    EXPECT_EQ(events[0].props, c.event);
  }
}

TEST_F(NopayChecksTest, TheScreensSpeedMeasurementIsBoundedAndLoggedWhenMeasured) {
  NopaySpeedProbe speed(deps());
  probe->mbps = 17;
  EXPECT_EQ(finish(speed.measure()), 17);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].props, json::Json({{"run", "change"}, {"via", "tunnel"}, {"ms", 800}, {"speed", {{"mbps", 17}}}}));
  EXPECT_EQ(probe->speedCalls.at(0).timeout, 3000ms);

  events.clear();
  probe->speedTime = 7s;  // past the 6 s bound
  EXPECT_EQ(finish(speed.measure()), std::nullopt);
  probe->speedTime = 100ms;
  probe->mbps = std::nullopt;
  EXPECT_EQ(finish(speed.measure()), std::nullopt);
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace korvel::app
