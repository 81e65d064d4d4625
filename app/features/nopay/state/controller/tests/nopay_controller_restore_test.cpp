// Restoring a test drive after an app start and refreshing it back in the foreground.

#include <gtest/gtest.h>

#include "app/features/nopay/state/controller/tests/controller_world.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using testing::ControllerWorld;
using testing::kSecret;
using toolkit::async::Future;

// Adds a trial that is already in storage to the common world, so restore() has something to find.
// Tests set the native state and queue the status answer first, then call restore() and look at
// state, storage, events and checks.
class NopayControllerRestoreTest : public ControllerWorld {
 protected:
  // Without a value the trial has no save time. The tests below still restore such a trial, so a
  // missing time does not count as too old.
  void storeTrial(std::optional<std::int64_t> savedAt) {
    // The JSON is seeded straight into storage and not saved through a store, so the restore has
    // to read and parse it.
    storage->seed(NopayTrialStore::kTrialKey,
                  NopayStoredTrial{.trialId = 42, .trialSecret = kSecret, .attemptId = "att-7", .flow = NopayFlow::b,
                                   .arm = "arm-x", .savedAt = savedAt}
                      .toJsonText());
    // A fresh app start: a store that has not read it yet, and a controller over it.
    store = std::make_shared<NopayTrialStore>(storage);
    // The old controller is disposed before its pointer is replaced, so that it does not go on
    // reacting beside the new one.
    controller->dispose();
    controller = makeController();
  }
};

TEST_F(NopayControllerRestoreTest, AStoredTrialIsTrustedForEightDaysExactly) {
  struct Case {
    const char* name;
    std::int64_t ageMs;
    bool restored;
  };
  // The limit is inclusive: an age equal to the maximum is restored, and one millisecond more is
  // refused.
  const std::vector<Case> cases = {
      {"saved exactly eight days ago", NopayController::kStoredTrialMaxAgeMs, true},
      {"one millisecond older", NopayController::kStoredTrialMaxAgeMs + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storeTrial(time::toUnixMillis(clock.wallNow()) - c.ageMs);
    // The call counter runs on across the cases, so each case compares the difference.
    const int before = api->statuses.calls;
    api->statuses.value(status(NopayTrialState::active, 42, 600));
    auto restored = makeController();
    await(restored->restore());
    // A trial that is too old is dropped without asking the server at all.
    EXPECT_EQ(api->statuses.calls - before, c.restored ? 1 : 0);
    EXPECT_EQ(restored->state().phase, c.restored ? NopayPhase::active : NopayPhase::none);
    EXPECT_EQ(store->trial().has_value(), c.restored);
    // Correlation is static, so the second case must find it off after the first one turned it on.
    EXPECT_EQ(NopayCorrelation::active, c.restored);
    if (c.restored) {
      EXPECT_EQ(NopayCorrelation::attemptId, "att-7");
      EXPECT_TRUE(restored->housekeepingRunning());
      // A restored trial configures the checks with no first value and both flags off, unlike a
      // fresh start, which passes "RU" and true first.
      EXPECT_EQ(checks->configs.back(), (testing::RecordingChecks::Config{std::nullopt, false, false}));
    }
    // The refused case never takes its queued status, which would otherwise be left over.
    api->statuses.queue.clear();
    restored->dispose();
  }
}

TEST_F(NopayControllerRestoreTest, ARestoredRunningTunnelIsReported) {
  storeTrial(std::nullopt);
  native->state = NopayTunnelState{.active = true, .connected = true};
  // The status has 240 seconds left, and the same number is expected as left_sec in the event
  // below.
  api->statuses.value(status(NopayTrialState::active, 42, 240));
  await(controller->restore());
  EXPECT_EQ(doors->dnsRefreshes, 1);
  ASSERT_EQ(count("nopay_restored"), 1);
  EXPECT_EQ(lastProps("nopay_restored")["left_sec"], 240);
}

TEST_F(NopayControllerRestoreTest, AnEndedTrialWithNothingLeftToShowIsForgotten) {
  storeTrial(std::nullopt);
  api->statuses.value(ended(NopayEndReason::revoked));  // no bonus, no keep card
  await(controller->restore());
  EXPECT_EQ(controller->state(), NopayState{});
  EXPECT_FALSE(store->trial());
  // Storage is checked apart from the store, since an entry left there would be restored at the
  // next app start.
  EXPECT_FALSE(storage->stored(NopayTrialStore::kTrialKey));
  EXPECT_FALSE(NopayCorrelation::active);
}

TEST_F(NopayControllerRestoreTest, ASelfStoppedTunnelIsReportedOnceAndChecksTheNetworkOnce) {
  storeTrial(std::nullopt);
  const std::int64_t nowMs = time::toUnixMillis(clock.wallNow());
  // The stop lies one second back. The post-end check is due three seconds after the stop, so two
  // seconds remain: nothing at 1900 ms, one run at 2100 ms.
  native->state = NopayTunnelState{.active = false, .stoppedBy = "service", .stoppedAtMs = nowMs - 1000};
  // The same answer is given every time, because the second controller below asks again.
  api->statuses.always(ended(NopayEndReason::expired));
  await(controller->restore());
  EXPECT_EQ(count("nopay_tunnel_self_stopped"), 1);
  EXPECT_EQ(lastProps("nopay_tunnel_self_stopped")["left_sec"], 0);
  EXPECT_EQ(lastProps("nopay_tunnel_self_stopped")["by"], "service");
  EXPECT_FALSE(controller->postEndDone());
  run(1900ms);
  EXPECT_EQ(checks->postEndRuns, 0);
  run(200ms);
  EXPECT_EQ(checks->postEndRuns, 1);
  EXPECT_TRUE(controller->postEndDone());

  // The next app start finds the marks and does neither again.
  auto later = makeController();
  // The new controller sees the same stopped tunnel and the same ended trial. Both counts stay at
  // 1, even after five seconds, which is longer than the check's delay.
  await(later->restore());
  run(5s);
  EXPECT_EQ(count("nopay_tunnel_self_stopped"), 1);
  EXPECT_EQ(checks->postEndRuns, 1);
  later->dispose();
}

TEST_F(NopayControllerRestoreTest, ASelfStopEventIsLoggedOnceAndRefreshesTheStatus) {
  storeTrial(std::nullopt);
  api->statuses.always(status(NopayTrialState::active, 42, 600));
  await(controller->restore());
  const int before = api->statuses.calls;
  native->events.add(NopayTunnelSelfStopped{.leftSec = 33, .by = "daemon"});
  executor.runUntilIdle();
  // The second event is not logged, so the props keep 33 and not 20, but it still refreshes the
  // status. That makes two calls for two events.
  native->events.add(NopayTunnelSelfStopped{.leftSec = 20, .by = "daemon"});
  executor.runUntilIdle();
  EXPECT_EQ(count("nopay_tunnel_self_stopped"), 1);
  EXPECT_EQ(lastProps("nopay_tunnel_self_stopped")["left_sec"], 33);
  EXPECT_EQ(lastProps("nopay_tunnel_self_stopped")["by"], "daemon");
  EXPECT_EQ(api->statuses.calls - before, 2);
}

TEST_F(NopayControllerRestoreTest, BackInTheForegroundTheStatusAndCountdownAreRefreshed) {
  startConnected(300);
  api->statuses.value(status(NopayTrialState::active, 42, 900));
  await(controller->onResume());
  EXPECT_EQ(checks->holds, 1);
  EXPECT_EQ(doors->dnsRefreshes, 1);
  // The countdown is compared with the state, so both must have moved to the new end together.
  EXPECT_EQ(controller->countdown().end(), controller->state().expiresAt);
  EXPECT_EQ(api->statuses.calls, 1);
}

// The ledger alone, over the preferences in memory.
class NopayEndTraceLedgerTest : public ::korvel::app::testing::AppLoopTest {
 protected:
  // True means the mark was free and now belongs to the caller, who may do the work. False means
  // it was claimed before.
  bool claim(NopayEndTraceLedger& ledger, std::int64_t trial, NopayEndMark mark) {
    return await(ledger.claim(trial, mark));
  }
  // Reads the raw text behind the ledger, so tests can check the stored format itself.
  std::optional<std::string> stored() {
    return await(Preferences::getInstance())->getString(NopayEndTraceLedger::kPreferenceKey);
  }
  toolkit::async::Executor::Scope scope{executor};
};

TEST_F(NopayEndTraceLedgerTest, AMarkIsGrantedOncePerTrialAcrossRestarts) {
  auto ledger = std::make_shared<NopayEndTraceLedger>();
  EXPECT_TRUE(claim(*ledger, 7, NopayEndMark::postEndNet));
  EXPECT_FALSE(claim(*ledger, 7, NopayEndMark::postEndNet));
  EXPECT_TRUE(claim(*ledger, 7, NopayEndMark::selfStopped));
  EXPECT_EQ(stored(), R"({"trial":7,"marks":["postEndNet","selfStopped"]})");

  // A new ledger object remembers nothing, so its refusal must come from the stored text.
  auto restarted = std::make_shared<NopayEndTraceLedger>();
  EXPECT_FALSE(claim(*restarted, 7, NopayEndMark::selfStopped));
  EXPECT_TRUE(claim(*restarted, 8, NopayEndMark::selfStopped)) << "another trial starts with no marks";
  // The entry holds one trial only: claiming for trial 8 replaced trial 7 together with its marks.
  EXPECT_EQ(stored(), R"({"trial":8,"marks":["selfStopped"]})");
}

TEST_F(NopayEndTraceLedgerTest, StoredEntriesAreReadLeniently) {
  struct Case {
    const char* name;
    std::string text;
    bool granted;
  };
  // Each case claims postEndNet for trial 7. Refused means the entry was understood, as with 7.9
  // read as 7. Granted means it was treated as empty, so an unreadable entry never blocks the
  // claim. The long text does name the mark, so only its length can explain the grant.
  const std::vector<Case> cases = {
      {"a fractional trial id counts by its integer part", R"({"trial":7.9,"marks":["postEndNet"]})", false},
      {"other items are skipped", R"({"trial":7,"marks":[1,null,"postEndNet"]})", false},
      {"no marks list", R"({"trial":7})", true},
      {"a trial id that is no number", R"({"trial":"7","marks":["postEndNet"]})", true},
      {"not JSON", "{", true},
      {"too long", R"({"trial":7,"marks":["postEndNet",")" + std::string(5000, 'x') + R"("]})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settle(await(Preferences::getInstance())->setString(std::string(NopayEndTraceLedger::kPreferenceKey), c.text));
    // A new ledger per case makes each claim depend on the text just written and not on an earlier
    // case.
    auto ledger = std::make_shared<NopayEndTraceLedger>();
    EXPECT_EQ(claim(*ledger, 7, NopayEndMark::postEndNet), c.granted);
  }
}

}  // namespace
}  // namespace korvel::app
