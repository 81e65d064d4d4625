// The updater's machine on virtual time: when automatic checks run, how check results move
// the state (visible and silent), the menu check's return to idle, dismissals, and the
// report of an install an earlier run started.

#include <gtest/gtest.h>

#include <deque>

#include "app/services/update/app_update_flow.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/async/delay.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

// Newer than the 2.4.0+31 that the fixture gives as the app's version, so it counts as an update.
const UpdateOffer kOffer{.version = "2.5.0", .target = UpdateOfferTarget::download, .link = "https://korvelvpn.test/download/windows"};

// Runs the flow against scripted check results. forces keeps the flag of each check and so also
// their number; events keeps what the flow reported, in order.
class AppUpdateFlowTest : public testing::AppLoopTest {
 protected:
  AppUpdateFlowTest() {
    UpdaterEnvironment env;
    env.check = [this](bool force) {
      forces.push_back(force);
      // An empty queue answers a successful check without an offer, so a test queues only the
      // results that matter to it.
      UpdateCheckResult result = answers.empty() ? UpdateCheckResult{.ok = true} : answers.front();
      if (!answers.empty()) answers.pop_front();
      return toolkit::async::makeReadyFuture(result);
    };
    // The took_effect record further down names this same text, build suffix included, as its
    // target version.
    env.appVersion = [] { return std::string("2.4.0+31"); };
    env.record = [this](const std::string& name, json::Json properties) { events.push_back({name, properties}); };
    flow = std::make_unique<AppUpdateFlow>(std::move(env));
  }

  void checkNow(UpdateCheckOrigin trigger) { settle(flow->check(trigger)); }
  std::vector<std::string> eventNames() const {
    std::vector<std::string> names;
    for (const auto& [name, _] : events) names.push_back(name);
    return names;
  }
  std::shared_ptr<Preferences> prefs() { return await(Preferences::getInstance()); }

  toolkit::async::Executor::Scope scope{executor};
  std::deque<UpdateCheckResult> answers;
  std::vector<bool> forces;
  std::vector<std::pair<std::string, json::Json>> events;
  // Declared last and so destroyed first: its callbacks write to the members above through this.
  std::unique_ptr<AppUpdateFlow> flow;
};

TEST_F(AppUpdateFlowTest, AutomaticChecksRunEightSecondsAfterStartThenEveryFourHoursForced) {
  flow->start();
  // A second start must not begin a second series; with two of them, forces would hold two entries
  // after eight seconds.
  flow->start();
  executor.advance(7900ms);
  EXPECT_TRUE(forces.empty());
  executor.advance(100ms);
  EXPECT_EQ(forces, std::vector<bool>{true}) << "the first automatic check bypasses the cache";
  // The first check ran at 8 s, so the next is due 4 h later: one second before that there is
  // still one entry, then two, and after another 4 h three.
  executor.advance(4h - 1s);
  EXPECT_EQ(forces.size(), 1u);
  executor.advance(1s);
  executor.advance(4h);
  EXPECT_EQ(forces, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(flow->value(), UpdateState{}) << "silent checks that find nothing stay idle";
  EXPECT_TRUE(events.empty()) << "silent checks without an offer report nothing";
}

TEST_F(AppUpdateFlowTest, TheFirstAutomaticCheckIsSkippedWhenTheUserAlreadyChecked) {
  flow->start();
  checkNow(UpdateCheckOrigin::manual);
  executor.advance(8s);
  // Manual and automatic checks both pass true, so it is the length of the list that shows the
  // check at eight seconds was left out.
  EXPECT_EQ(forces, std::vector<bool>{true}) << "only the manual one";
  executor.advance(4h);
  EXPECT_EQ(forces, (std::vector<bool>{true, true})) << "periodic checks run anyway";
}

TEST_F(AppUpdateFlowTest, AMenuCheckThatFindsNothingReturnsToIdleAfterSixSeconds) {
  checkNow(UpdateCheckOrigin::menu);
  EXPECT_EQ(flow->value().phase, UpdatePhase::upToDate);
  // A menu check reports its start and its end, unlike the silent checks that find nothing.
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"update_check_started", "update_check_finished"}));
  EXPECT_EQ(events[1].second["result"], "up_to_date");
  executor.advance(5900ms);
  EXPECT_EQ(flow->value().phase, UpdatePhase::upToDate);
  // 5900 ms and 100 ms make up the six seconds; the phase still held just before.
  executor.advance(100ms);
  EXPECT_EQ(flow->value(), UpdateState{});

  // Another state meanwhile: the reset does not touch it.
  checkNow(UpdateCheckOrigin::menu);
  answers.push_back({.offer = kOffer, .ok = true});
  checkNow(UpdateCheckOrigin::manual);
  // Ten seconds go past the six-second return of the menu check above, which would otherwise wipe
  // the offer.
  executor.advance(10s);
  EXPECT_EQ(flow->value().phase, UpdatePhase::available);
}

TEST_F(AppUpdateFlowTest, VisibleAndSilentResultsMoveTheStateAsTheyShould) {
  answers.push_back({.ok = false});
  checkNow(UpdateCheckOrigin::manual);
  EXPECT_EQ(flow->value().phase, UpdatePhase::failed);
  EXPECT_EQ(flow->value().failure, (UpdateFailure{UpdateFailureKind::network, "check"}));
  EXPECT_EQ(flow->value().failedStep, "check");

  // The failure shown now came from a check without an offer, so a silent result may replace it.
  // The failure at the end of this test belongs to an offer and stays.
  answers.push_back({.offer = kOffer, .ok = true});
  checkNow(UpdateCheckOrigin::automatic);
  EXPECT_EQ(flow->value().phase, UpdatePhase::available);
  EXPECT_TRUE(flow->value().installableInApp);
  EXPECT_EQ(flow->value().trigger, UpdateCheckOrigin::automatic);

  // A silent failure clears an available offer; a silent check keeps a failure of the same
  // version that the user has not acted on.
  answers.push_back({.ok = false});
  checkNow(UpdateCheckOrigin::automatic);
  EXPECT_EQ(flow->value(), UpdateState{});
  // Set by hand, because this fixture gives the flow no downloader that could fail. Its offer has
  // the version that the next check finds again.
  const UpdateState downloadFailed{.phase = UpdatePhase::failed,
                                   .offer = kOffer,
                                   .failure = UpdateFailure{UpdateFailureKind::integrity, "sha256"},
                                   .failedStep = "download"};
  flow->state().setValue(downloadFailed);
  answers.push_back({.offer = kOffer, .ok = true});
  checkNow(UpdateCheckOrigin::automatic);
  // The whole state is compared, so the failure, its step and the offer must all be as they were.
  EXPECT_EQ(flow->value(), downloadFailed);
}

TEST_F(AppUpdateFlowTest, ADismissedAutomaticOfferStaysDismissedForSilentChecksOnly) {
  answers.push_back({.offer = kOffer, .ok = true});
  checkNow(UpdateCheckOrigin::automatic);
  flow->dismiss();
  // Nothing from dismiss is awaited, so this short delay lets its preference write land before the
  // value is read.
  settle(toolkit::async::delay(1ms));
  EXPECT_TRUE(flow->value().dismissed);
  EXPECT_EQ(prefs()->getString(AppUpdateFlow::kDismissedVersionKey), "2.5.0");

  // The stored version is 2.5.0 and 2.4.9 lies below it, so the dismissal works by order and not
  // by equality.
  const UpdateOffer older{.version = "2.4.9", .target = UpdateOfferTarget::download};
  answers.push_back({.offer = older, .ok = true});
  checkNow(UpdateCheckOrigin::automatic);
  EXPECT_TRUE(flow->value().dismissed) << "an older offer is covered too";
  answers.push_back({.offer = kOffer, .ok = true});
  // The same version with the same stored dismissal: only the origin of the check differs from the
  // silent case.
  checkNow(UpdateCheckOrigin::manual);
  EXPECT_FALSE(flow->value().dismissed) << "a manual check always shows it";
}

// The record lists the version to be installed, the version that ran before, the install method
// and the time. An empty event means that nothing may be reported, and keptForLater says whether
// the record must still be stored afterwards.
struct PendingCase {
  std::string name;
  std::vector<std::string> record;
  std::string event;
  bool keptForLater;
  // GoogleTest finds this through the argument's type and prints the case name in place of raw
  // bytes.
  friend void PrintTo(const PendingCase& c, std::ostream* os) { *os << c.name; }
};

class PendingInstallTest : public AppUpdateFlowTest, public ::testing::WithParamInterface<PendingCase> {};

TEST_P(PendingInstallTest, IsReportedOnceAtTheNextStart) {
  const PendingCase& c = GetParam();
  settle(prefs()->setStringList(AppUpdateFlow::kPendingInstallKey, c.record));
  settle(flow->ensurePendingInstallReported());
  // The second call must add nothing: the event list is later compared with exactly one name, or
  // with none.
  settle(flow->ensurePendingInstallReported());
  EXPECT_EQ(prefs()->containsKey(AppUpdateFlow::kPendingInstallKey), c.keptForLater);
  if (c.event.empty()) {
    EXPECT_TRUE(events.empty());
    return;
  }
  ASSERT_EQ(eventNames(), std::vector<std::string>{c.event});
  if (c.event == "update_install_failed") {
    EXPECT_EQ(events[0].second["reason"], "not_applied");
    // The failed version is stored under the same key that dismiss writes, so silent checks treat
    // it as dismissed.
    EXPECT_EQ(prefs()->getString(AppUpdateFlow::kDismissedVersionKey), c.record[0]) << "not offered again";
  }
}

// The app is 2.4.0+31. In took_effect that is the record's target, so the install worked; in
// not_applied the target is 2.5.0 and the app still has the earlier version, so it failed. The
// short record has two entries instead of four and is neither reported nor removed.
INSTANTIATE_TEST_SUITE_P(
    Records, PendingInstallTest,
    ::testing::Values(
        PendingCase{"took_effect", {"2.4.0+31", "2.3.0", "innoSilent", "2026-12-31T00:00:00.000Z"}, "update_installed", false},
        PendingCase{"not_applied", {"2.5.0", "2.4.0+31", "innoSilent", "2026-12-31T00:00:00.000Z"}, "update_install_failed", false},
        // A record of another method made just now waits for a later start.
        PendingCase{"other_method_recent", {"2.5.0", "2.4.0+31", "linuxPackage", "2026-01-01T00:00:00.000Z"}, "", true},
        PendingCase{"short_record", {"2.5.0", "2.4.0"}, "", true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace korvel::app
