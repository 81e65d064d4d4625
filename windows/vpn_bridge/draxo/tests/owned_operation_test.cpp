// The owned-operation rules on their own: the id form, which requests an id answers, the
// registry's admission and retirement; and the lifecycle's own steps over the fake core: the
// reservation, its release, publication and the finished mark.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "windows/vpn_bridge/draxo/connect/draxo_connect.h"
#include "windows/vpn_bridge/draxo/owned_lifecycle/operation_lifecycle.h"
#include "windows/vpn_bridge/draxo/owned_operation/operation_registry.h"
#include "windows/vpn_bridge/draxo/tests/fake_core_bridge.h"

namespace korvel::runner::owned_draxo {
namespace {

constexpr const char* kAppId = "0123456789abcdef0123456789abcdef";
constexpr const char* kOtherAppId = "fedcba9876543210fedcba9876543210";

// Each refused case breaks the rule in one way: letter case, one digit too few, one too many, a
// letter outside hex, or no text at all.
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
  // Admission applies the same check: a malformed id yields nullptr and leaves the registry
  // without a current operation.
  EXPECT_EQ(BeginOwnedOperation(registry, "0123456789abcdef0123456789abcdeF", false), nullptr);
  EXPECT_EQ(registry.current, nullptr);
}

// The second constructor argument says that the runner made the id. Such an operation refuses even
// a request with its exact id, while one named by the app is matched by equality and is not
// reached by an empty request.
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
  // Phase 1 means admitted but not published.
  EXPECT_EQ(OwnedOperationPhase(registry), 1);

  RetireDrainedOperation(registry, first);
  EXPECT_EQ(registry.current, nullptr);
  EXPECT_TRUE(IsDrainedOperationId(registry, kAppId));
  // Drained, yet never again in this process.
  EXPECT_EQ(BeginOwnedOperation(registry, kAppId, false), nullptr);
  // This id was refused above while the registry was busy, and is admitted now: a busy refusal
  // does not use an id up.
  EXPECT_NE(BeginOwnedOperation(registry, kOtherAppId, false), nullptr);
}

// The same id text that is single-use when it comes from the app leaves no trace here, because the
// sets record app-given ids alone. The operation was retired, yet its id is not reported as
// drained.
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
  // The flag starts out true, so clearing it is what makes retirement refuse. The operation then
  // keeps the registry's one place, and its id does not count as drained.
  op->drainedClean.store(false);
  RetireDrainedOperation(registry, op);
  EXPECT_EQ(registry.current, op);
  EXPECT_FALSE(IsDrainedOperationId(registry, kAppId));
  // A failed start leaves a cancelled operation to the disconnect that cancelled it.
  op->drainedClean.store(true);
  op->cancel();
  // The operation is clean again, so only the cancellation keeps it current here; without the
  // flag, a cancelled operation is retired like any other clean one.
  RetireDrainedOperation(registry, op, /*onlyUncancelled=*/true);
  EXPECT_EQ(registry.current, op);
}

// The phase is 0 with no operation, 1 while one is admitted but unpublished or already cancelled,
// and 2 only while it is published and not cancelled. Finding follows phase 2 and also needs a
// matching id.
TEST(OwnedRegistryTest, PhaseAndFindingFollowPublicationAndCancellation) {
  OwnedOperationRegistry registry;
  EXPECT_EQ(OwnedOperationPhase(registry), 0);
  auto op = BeginOwnedOperation(registry, kAppId, false);
  EXPECT_EQ(FindPublishedOwnedOperation(registry, kAppId), nullptr);  // not published yet
  op->published.store(true);
  EXPECT_EQ(OwnedOperationPhase(registry), 2);
  EXPECT_EQ(FindPublishedOwnedOperation(registry, kAppId), op);
  EXPECT_EQ(FindPublishedOwnedOperation(registry, ""), nullptr);

  // A stop for another id returns nullptr and must leave the running operation untouched, which
  // the flag check below confirms.
  EXPECT_EQ(RequestOwnedOperationStop(registry, kOtherAppId), nullptr);
  EXPECT_FALSE(op->cancelled.load());
  EXPECT_EQ(RequestOwnedOperationStop(registry, kAppId), op);
  EXPECT_TRUE(op->cancelled.load());
  // Cancelling sets the flag and signals the event, so code that polls and code that waits both
  // learn of it.
  EXPECT_TRUE(op->cancelEvent.signalled());
  EXPECT_EQ(OwnedOperationPhase(registry), 1);  // published but cancelled
  EXPECT_EQ(FindPublishedOwnedOperation(registry, kAppId), nullptr);
  EXPECT_THROW(op->throwIfCancelled(), Cancelled);
  // Whatever its id, shutdown cancels the current operation.
  EXPECT_EQ(CancelCurrentOperation(registry), op);
  // Called without onlyUncancelled, so the cancelled operation does leave the registry, and the
  // next shutdown cancel finds nothing.
  RetireDrainedOperation(registry, op);
  EXPECT_EQ(CancelCurrentOperation(registry), nullptr);
}

// A bridge with the fake core loaded and an admitted operation; the lifecycle's steps are
// driven one by one.
class OwnedLifecycleTest : public draxo_testing::FakeCoreBridge {
 protected:
  // The core copy must be in place before load(), which looks for it in the vpn folder. The
  // operation is admitted to the bridge's own registry, so steps that retire it act on that
  // registry.
  OwnedLifecycleTest() {
    placeFakeCore();
    EXPECT_TRUE(load().first);
    op = BeginOwnedOperation(bridge->draxoOperations, kAppId, false);
    request.features = "draxo2";
  }

  // Each call makes a new Lifecycle. What one step leaves for the next lives in op and the bridge,
  // so reserve() and release() work together across separate objects.
  Lifecycle lifecycle() { return Lifecycle(*bridge, op); }

  OperationPtr op;
  DraxoStartRequest request;
};

TEST_F(OwnedLifecycleTest, NothingIsReservedOnceCancelled) {
  op->cancel();
  // The cancellation is noticed before the core is called, so no reservation exists that would
  // have to be stopped.
  EXPECT_THROW(lifecycle().reserve(request), Cancelled);
  EXPECT_EQ(fake->calls("DraxoPrepareStart"), 0);
  EXPECT_TRUE(op->resourcesReleased.load());
  EXPECT_TRUE(lifecycle().release());  // nothing to give back
  EXPECT_EQ(fake->calls("DraxoStopOwned"), 0);
}

TEST_F(OwnedLifecycleTest, AReleaseRunsAgainUntilTheCoreConfirmsItAndThenNeverAgain) {
  ASSERT_TRUE(lifecycle().reserve(request).ok);
  EXPECT_EQ(fake->arguments("DraxoPrepareStart", 0), std::string(R"([")") + kAppId + R"(","draxo2",0])");
  // A successful reservation clears this mark, and from then on release() has to ask the core.
  EXPECT_FALSE(op->resourcesReleased.load());
  struct Case {
    const char* reply;
    bool released;
  };
  const std::vector<Case> cases = {
      {"ERR draxo: busy", false},
      {"OK but not quite", false},  // only exactly "OK" counts
      {"OK", true},
  };
  for (const auto& c : cases) {
    fake->setReply("DraxoStopOwned", c.reply);
    EXPECT_EQ(lifecycle().release(), c.released) << c.reply;
  }
  // The three replies above cost three core calls, and the last set the released mark. This fourth
  // release answers from that mark, so the count stays at 3 and index 2 is the final call.
  EXPECT_TRUE(lifecycle().release());
  EXPECT_EQ(fake->calls("DraxoStopOwned"), 3);
  EXPECT_EQ(fake->arguments("DraxoStopOwned", 2), std::string(R"([")") + kAppId + R"("])");
}

TEST_F(OwnedLifecycleTest, TheReservationCarriesTheNoticeConfigurationOnlyWhereTheCoreTakesOne) {
  struct Case {
    const char* name;
    std::string configuration;
    bool coreTakesIt;
    const char* reservedWith;
    std::string arguments;  // as the fake core records them
  };
  const std::string plain = std::string(R"([")") + kAppId + R"(","draxo2",0])";
  // The configuration travels as a JSON string inside the recorded argument array, so its own
  // quotes appear escaped.
  const std::string withNotice = std::string(R"([")") + kAppId + R"(","draxo2",0,"{\"owner_epoch\":\"e1\"}"])";
  const std::string configuration = R"({"owner_epoch":"e1"})";
  const std::vector<Case> cases = {
      {"no configuration", "", true, "DraxoPrepareStart", plain},
      {"a configuration", configuration, true, "DraxoPrepareStartWithBlockNotice", withNotice},
      {"a core without notices", configuration, false, "DraxoPrepareStart", plain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    loader.hidden.clear();
    // Set before rebuildBridge() and load(), so that the new bridge binds a core that seems to
    // lack the export.
    if (!c.coreTakesIt) loader.hidden = {"DraxoPrepareStartWithBlockNotice"};
    // A new bridge brings an empty registry. In the old one kAppId is already taken, so admitting
    // it again would return nullptr.
    rebuildBridge();
    ASSERT_TRUE(load().first);
    // Clears the calls recorded so far, so the count of one and argument index 0 below belong to
    // this case.
    fake->reset();
    op = BeginOwnedOperation(bridge->draxoOperations, kAppId, false);
    request.noticeConfiguration = c.configuration;
    ASSERT_TRUE(lifecycle().reserve(request).ok);
    // The sum shows that exactly one of the two exports was used, and the next line shows which.
    EXPECT_EQ(fake->calls("DraxoPrepareStart") + fake->calls("DraxoPrepareStartWithBlockNotice"), 1);
    EXPECT_EQ(fake->arguments(c.reservedWith, 0), c.arguments);
  }
}

TEST_F(OwnedLifecycleTest, AReservationTheCoreRefusesHoldsNothing) {
  fake->setReply("DraxoPrepareStart", "ERR draxo: already running or stopping");
  const DraxoStepResult result = lifecycle().reserve(request);
  EXPECT_FALSE(result.ok);
  // The core's refusal becomes a busy code for the app, while the message keeps the reply whole,
  // with its ERR prefix.
  EXPECT_EQ(result.failure.code, ChannelErrorCode::operationBusy);
  EXPECT_EQ(result.failure.message, "ERR draxo: already running or stopping");
  EXPECT_TRUE(op->resourcesReleased.load());
  EXPECT_TRUE(lifecycle().release());
  // The refused reservation left the released mark set, so release() succeeds without sending a
  // stop for something the core never held.
  EXPECT_EQ(fake->calls("DraxoStopOwned"), 0);
}

// publish() runs the given step and sets the published mark in one go. After a cancel it returns
// false without running the step, so ran stays at 1.
TEST_F(OwnedLifecycleTest, PublicationRunsOnlyWhileNotCancelled) {
  int ran = 0;
  EXPECT_TRUE(lifecycle().publish([&] { ++ran; }));
  EXPECT_TRUE(op->published.load());
  op->cancel();
  EXPECT_FALSE(lifecycle().publish([&] { ++ran; }));
  EXPECT_EQ(ran, 1);
}

// abandon() does alone what a worker would otherwise see to: it cancels, marks the operation
// finished and retires it. The registry is free for the next start, yet this id counts as drained
// and cannot be used again.
TEST_F(OwnedLifecycleTest, AStartNoWorkerRunsIsCancelledFinishedAndRetired) {
  lifecycle().abandon();
  EXPECT_TRUE(op->cancelled.load());
  EXPECT_TRUE(op->cancelEvent.signalled());
  EXPECT_TRUE(op->finished);
  EXPECT_EQ(bridge->draxoOperations.current, nullptr);
  EXPECT_TRUE(IsDrainedOperationId(bridge->draxoOperations, kAppId));
  EXPECT_EQ(fake->calls("DraxoPrepareStart"), 0);
}

TEST_F(OwnedLifecycleTest, AChildProcessKeepsTheOperationFromCountingAsDrained) {
  // An empty process record changes nothing; a real one makes the operation unclean. (An
  // operation of its own, outside the registry, so that the bridge's shutdown leaves it be.)
  auto loose = std::make_shared<Operation>(kOtherAppId, false);
  Lifecycle(*bridge, loose).trackProcess(nullptr);
  EXPECT_TRUE(loose->drainedClean.load());
  // Even a default-made record clears the mark. In a registry, such an operation would be refused
  // retirement and stay current.
  Lifecycle(*bridge, loose).trackProcess(std::make_shared<TrackedProcess>());
  EXPECT_FALSE(loose->drainedClean.load());
}

}  // namespace
}  // namespace korvel::runner::owned_draxo
