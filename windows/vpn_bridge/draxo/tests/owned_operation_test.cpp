// The owned-operation rules on their own: the id form, which requests an id answers, the
// registry's admission and retirement, and the acquire, release and publication steps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/vpn_bridge/draxo/owned/operation_steps.h"
#include "windows/vpn_bridge/draxo/owned/owned_registry.h"

namespace korvel::runner::owned_draxo {
namespace {

constexpr const char* kAppId = "0123456789abcdef0123456789abcdef";
constexpr const char* kOtherAppId = "fedcba9876543210fedcba9876543210";

TEST(OwnedOperationIdTest, OnlyThirtyTwoLowerCaseHexDigitsAreAnId) {
  struct Case {
    std::string id;
    bool valid;
  };
  const std::vector<Case> cases = {
      {kAppId, true},
      {"0123456789abcdef0123456789abcdeF", false},  // one upper-case letter
      {"0123456789abcdef0123456789abcde", false},   // 31
      {"0123456789abcdef0123456789abcdef0", false}, // 33
      {"0123456789abcdef0123456789abcdeg", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOwnedOperationId(c.id), c.valid) << c.id;
  OwnedOperationRegistry registry;
  EXPECT_EQ(BeginOwnedOperation(registry, "0123456789abcdef0123456789abcdeF", false), nullptr);
  EXPECT_EQ(registry.current, nullptr);
}

TEST(OwnedOperationIdTest, ARunnerMadeIdAnswersOnlyAnEmptyRequestAndAnAppIdOnlyItself) {
  const Operation runnerMade(kAppId, true);
  const Operation appGiven(kAppId, false);
  EXPECT_TRUE(MatchesOperationId(runnerMade, ""));
  EXPECT_FALSE(MatchesOperationId(runnerMade, kAppId));
  EXPECT_FALSE(MatchesOperationId(appGiven, ""));
  EXPECT_TRUE(MatchesOperationId(appGiven, kAppId));
  EXPECT_FALSE(MatchesOperationId(appGiven, kOtherAppId));
}

TEST(OwnedRegistryTest, OneOperationAtATimeAndEachAppIdOncePerProcess) {
  OwnedOperationRegistry registry;
  auto first = BeginOwnedOperation(registry, kAppId, false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(BeginOwnedOperation(registry, kOtherAppId, false), nullptr);  // busy
  EXPECT_EQ(OwnedOperationPhase(registry), 1);

  RetireDrainedOperation(registry, first);
  EXPECT_EQ(registry.current, nullptr);
  EXPECT_TRUE(IsDrainedOperationId(registry, kAppId));
  // Drained, yet never again in this process.
  EXPECT_EQ(BeginOwnedOperation(registry, kAppId, false), nullptr);
  EXPECT_NE(BeginOwnedOperation(registry, kOtherAppId, false), nullptr);
}

TEST(OwnedRegistryTest, RunnerMadeIdsEnterNeitherSet) {
  OwnedOperationRegistry registry;
  auto op = BeginOwnedOperation(registry, kAppId, true);
  ASSERT_NE(op, nullptr);
  RetireDrainedOperation(registry, op);
  EXPECT_TRUE(registry.reservedIds.empty());
  EXPECT_TRUE(registry.drainedIds.empty());
  EXPECT_FALSE(IsDrainedOperationId(registry, kAppId));
}

TEST(OwnedRegistryTest, AnOperationNotDrainedCleanStaysCurrent) {
  OwnedOperationRegistry registry;
  auto op = BeginOwnedOperation(registry, kAppId, false);
  op->drainedClean.store(false);
  RetireDrainedOperation(registry, op);
  EXPECT_EQ(registry.current, op);
  EXPECT_FALSE(IsDrainedOperationId(registry, kAppId));
  // A failed start leaves a cancelled operation to the disconnect that cancelled it.
  op->drainedClean.store(true);
  CancelOwnedOperation(*op);
  RetireDrainedOperation(registry, op, /*onlyUncancelled=*/true);
  EXPECT_EQ(registry.current, op);
}

TEST(OwnedRegistryTest, PhaseAndFindingFollowPublicationAndCancellation) {
  OwnedOperationRegistry registry;
  EXPECT_EQ(OwnedOperationPhase(registry), 0);
  auto op = BeginOwnedOperation(registry, kAppId, false);
  EXPECT_EQ(FindPublishedOwnedOperation(registry, kAppId), nullptr);  // not published yet
  ASSERT_TRUE(PublishOwnedRenewal(*op, [] {}));
  EXPECT_EQ(OwnedOperationPhase(registry), 2);
  EXPECT_EQ(FindPublishedOwnedOperation(registry, kAppId), op);
  EXPECT_EQ(FindPublishedOwnedOperation(registry, ""), nullptr);

  EXPECT_EQ(RequestOwnedOperationStop(registry, kOtherAppId), nullptr);
  EXPECT_FALSE(op->cancelled.load());
  EXPECT_EQ(RequestOwnedOperationStop(registry, kAppId), op);
  EXPECT_TRUE(op->cancelled.load());
  EXPECT_TRUE(op->cancelEvent.signalled());
  EXPECT_EQ(OwnedOperationPhase(registry), 1);  // published but cancelled
  EXPECT_EQ(FindPublishedOwnedOperation(registry, kAppId), nullptr);
  EXPECT_THROW(ThrowIfCancelled(*op), Cancelled);
  bool ran = false;
  EXPECT_FALSE(PublishOwnedRenewal(*op, [&] { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST(OperationStepsTest, NothingIsAcquiredOnceCancelled) {
  Operation op(kAppId, false);
  CancelOwnedOperation(op);
  bool called = false;
  EXPECT_FALSE(AcquireWithReleaseAction(op, [&] { return called = true; }, [] { return true; }));
  EXPECT_FALSE(called);
  EXPECT_TRUE(op.resourcesReleased.load());
  EXPECT_TRUE(RunReleaseAction(op));  // nothing to give back
}

TEST(OperationStepsTest, AReleaseRunsAgainUntilItSucceedsOnceAndThenNeverAgain) {
  Operation op(kAppId, false);
  std::vector<bool> answers = {false, true};
  int calls = 0;
  ASSERT_TRUE(AcquireWithReleaseAction(op, [] { return true; }, [&] { return answers[calls++]; }));
  EXPECT_FALSE(op.resourcesReleased.load());
  EXPECT_FALSE(RunReleaseAction(op));
  EXPECT_TRUE(RunReleaseAction(op));
  EXPECT_TRUE(RunReleaseAction(op));
  EXPECT_EQ(calls, 2);
  // A refused acquire keeps no release action.
  Operation refused(kOtherAppId, false);
  EXPECT_FALSE(AcquireWithReleaseAction(refused, [] { return false; }, [] { return false; }));
  EXPECT_TRUE(RunReleaseAction(refused));
}

TEST(OperationStepsTest, AHoldMarksTheOperationFinishedWhenItGoes) {
  auto op = std::make_shared<Operation>(kAppId, false);
  { OperationHold hold(op); }
  WaitOperationFinished(*op);  // returns at once
  EXPECT_TRUE(op->finished);
  // An empty process record changes nothing; a real one makes the operation unclean.
  TrackOperationProcess(*op, nullptr);
  EXPECT_TRUE(op->drainedClean.load());
  TrackOperationProcess(*op, std::make_shared<TrackedProcess>());
  EXPECT_FALSE(op->drainedClean.load());
}

}  // namespace
}  // namespace korvel::runner::owned_draxo
