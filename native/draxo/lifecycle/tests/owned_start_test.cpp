#include "native/draxo/lifecycle/owned_start.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "native/draxo/lifecycle/tests/lifecycle_fakes.h"

namespace korvel::core::lifecycle {
namespace {

using testing::FakeEngine;
using testing::Gate;
using testing::settle;
using EnginePtr = std::shared_ptr<FakeEngine>;
using EngineResult = runtime::Result<EnginePtr>;

constexpr const char* kID = "0123456789abcdef0123456789abcdef";
constexpr const char* kOtherID = "fedcba9876543210fedcba9876543210";

std::string idNumber(int n) {
  std::string id = std::to_string(n);
  return std::string(32 - id.size(), '0') + id;
}

OwnedPayload payload() { return OwnedPayload("envelope", "seed", "roots", ""); }

class OwnedStartTest : public ::testing::Test {
 protected:
  // A start function that makes a fresh engine and remembers it.
  OwnedStart<FakeEngine>::StartFn succeeding() {
    return [this](const OwnedPayload& p) -> EngineResult {
      EXPECT_EQ(p.envelope, "envelope");
      auto engine = std::make_shared<FakeEngine>();
      engines.push_back(engine);
      return engine;
    };
  }
  OwnedStart<FakeEngine>::StartFn failing(runtime::Error err) {
    return [err](const OwnedPayload&) -> EngineResult { return err; };
  }
  OwnedStart<FakeEngine>::StartFn blocking(Gate& gate) {
    return [this, &gate](const OwnedPayload&) -> EngineResult {
      gate.wait();
      auto engine = std::make_shared<FakeEngine>();
      engines.push_back(engine);
      return engine;
    };
  }
  std::function<void()> counting() {
    return [this] { cancels.fetch_add(1); };
  }

  // Prepares and starts `id` with a succeeding start.
  EnginePtr run(const std::string& id) {
    EXPECT_TRUE(registry.Prepare(id, counting(), succeeding()).ok());
    auto engine = registry.StartPrepared(id, payload());
    EXPECT_TRUE(engine);
    return engine ? *engine : nullptr;
  }

  Controller<FakeEngine> controller;
  OwnedStart<FakeEngine> registry{controller};
  std::vector<EnginePtr> engines;
  std::atomic<int> cancels{0};
};

TEST_F(OwnedStartTest, IdsMustBe32LowerCaseHexCharacters) {
  const std::string bad[] = {"", "0123456789ABCDEF0123456789ABCDEF", std::string(31, 'a'), std::string(33, 'a'),
                             "0123456789abcdef0123456789abcdeg", "0123456789abcdef 123456789abcdef"};
  for (const std::string& id : bad) {
    EXPECT_TRUE(runtime::is(registry.Prepare(id, counting(), succeeding()), ErrOwnedStartID())) << id;
    EXPECT_TRUE(runtime::is(registry.StopOwned(id), ErrOwnedStartID())) << id;
    EXPECT_TRUE(runtime::is(registry.WithOwned(id, [](const EnginePtr&) { return runtime::Error(); }),
                            ErrOwnedStartID()))
        << id;
  }
  EXPECT_TRUE(runtime::is(registry.Prepare(kID, nullptr, succeeding()), ErrOwnedStartID()));
  EXPECT_TRUE(runtime::is(registry.Prepare(kID, counting(), nullptr), ErrOwnedStartID()));
  EXPECT_TRUE(registry.Prepare(kID, counting(), succeeding()).ok());
}

TEST_F(OwnedStartTest, PrepareTwiceAndAfterTheOperationEnded) {
  ASSERT_TRUE(registry.Prepare(kID, counting(), succeeding()).ok());
  EXPECT_TRUE(runtime::is(registry.Prepare(kID, counting(), succeeding()), ErrBusy()));
  EXPECT_TRUE(runtime::is(registry.Prepare(kOtherID, counting(), succeeding()), ErrBusy()));
  ASSERT_TRUE(registry.StopOwned(kID).ok());
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(registry.currentID(), "");
  EXPECT_TRUE(runtime::is(registry.Prepare(kID, counting(), succeeding()), ErrOwnedStartUnknown()));
  EXPECT_TRUE(registry.Prepare(kOtherID, counting(), succeeding()).ok());
}

TEST_F(OwnedStartTest, StartOfAStoppedReservationIsUnknown) {
  ASSERT_TRUE(registry.Prepare(kID, counting(), succeeding()).ok());
  ASSERT_TRUE(registry.StopOwned(kID).ok());
  auto start = registry.StartPrepared(kID, payload());
  EXPECT_TRUE(runtime::is(start.error(), ErrOwnedStartUnknown()));
  EXPECT_TRUE(engines.empty());
  EXPECT_TRUE(runtime::is(registry.StartPrepared(kOtherID, payload()).error(), ErrOwnedStartUnknown()));
}

TEST_F(OwnedStartTest, RunningOperationAnswersActionsAndStops) {
  EnginePtr engine = run(kID);
  ASSERT_TRUE(engine);
  EXPECT_EQ(controller.Snapshot().current, engine);
  EnginePtr seen;
  EXPECT_TRUE(registry.WithOwned(kID, [&](const EnginePtr& e) { seen = e; return runtime::Error(); }).ok());
  EXPECT_EQ(seen, engine);
  const runtime::Error renewalFailure = runtime::Error::make(runtime::ErrorKind::other, "draxo: renewed profile does not match the running tunnel");
  EXPECT_TRUE(runtime::is(registry.WithOwned(kID, [&](const EnginePtr&) { return renewalFailure; }), renewalFailure));
  EXPECT_TRUE(runtime::is(registry.WithOwned(kOtherID, [](const EnginePtr&) { return runtime::Error(); }),
                          ErrOwnedStartUnknown()));

  ASSERT_TRUE(registry.StopOwned(kID).ok());
  EXPECT_EQ(engine->stops, 1);
  EXPECT_FALSE(controller.Snapshot().running);
  // Drained: a second stop answers OK, a start or a use is unknown.
  EXPECT_TRUE(registry.StopOwned(kID).ok());
  EXPECT_TRUE(runtime::is(registry.StartPrepared(kID, payload()).error(), ErrOwnedStartUnknown()));
  EXPECT_TRUE(runtime::is(registry.WithOwned(kID, [](const EnginePtr&) { return runtime::Error(); }),
                          ErrOwnedStartUnknown()));
  EXPECT_EQ(engine->stops, 1);
}

TEST_F(OwnedStartTest, StartPreparedTwiceIsBusyDuringAndAfterTheFirst) {
  Gate gate;
  ASSERT_TRUE(registry.Prepare(kID, counting(), blocking(gate)).ok());
  auto first = std::async(std::launch::async, [&] { return registry.StartPrepared(kID, payload()); });
  gate.awaitEntered();
  EXPECT_TRUE(runtime::is(registry.StartPrepared(kID, payload()).error(), ErrBusy()));
  EXPECT_TRUE(runtime::is(registry.WithOwned(kID, [](const EnginePtr&) { return runtime::Error(); }),
                          ErrOwnedStartUnknown()));
  gate.open();
  ASSERT_TRUE(first.get());
  EXPECT_TRUE(runtime::is(registry.StartPrepared(kID, payload()).error(), ErrBusy()));
  EXPECT_EQ(engines.size(), 1u);
}

TEST_F(OwnedStartTest, StopDuringTheStartCancelsItAndWaitsForIt) {
  Gate gate;
  ASSERT_TRUE(registry.Prepare(kID, counting(), blocking(gate)).ok());
  auto start = std::async(std::launch::async, [&] { return registry.StartPrepared(kID, payload()); });
  gate.awaitEntered();
  auto stop = std::async(std::launch::async, [&] { return registry.StopOwned(kID); });
  settle();
  EXPECT_EQ(stop.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_GE(cancels, 1);
  EXPECT_TRUE(runtime::is(registry.StartPrepared(kID, payload()).error(), ErrOwnedStartCanceled()));
  gate.open();
  auto result = start.get();
  ASSERT_FALSE(result);
  EXPECT_TRUE(runtime::is(result.error(), ErrOwnedStartCanceled()));
  EXPECT_EQ(result.error().message(), "draxo: original owned operation canceled");
  EXPECT_TRUE(stop.get().ok());
  ASSERT_EQ(engines.size(), 1u);
  EXPECT_GE(engines[0]->stops, 1);
  EXPECT_FALSE(controller.Snapshot().running);
  EXPECT_EQ(registry.currentID(), "");
  EXPECT_TRUE(registry.StopOwned(kID).ok());
}

TEST_F(OwnedStartTest, StopDuringAStartThatFailsStillAnswersCanceled) {
  Gate gate;
  auto start = [&gate](const OwnedPayload&) -> EngineResult {
    gate.wait();
    return runtime::Error::make(runtime::ErrorKind::cancelled).wrap("draxo: start tunnel");
  };
  ASSERT_TRUE(registry.Prepare(kID, counting(), start).ok());
  auto started = std::async(std::launch::async, [&] { return registry.StartPrepared(kID, payload()); });
  gate.awaitEntered();
  auto stop = std::async(std::launch::async, [&] { return registry.StopOwned(kID); });
  settle();
  gate.open();
  EXPECT_TRUE(runtime::is(started.get().error(), ErrOwnedStartCanceled()));
  EXPECT_TRUE(stop.get().ok());
}

TEST_F(OwnedStartTest, FailedStartDrainsItsID) {
  const runtime::Error failure = runtime::Error::make(runtime::ErrorKind::other, "draxo: tunnel engine unavailable");
  ASSERT_TRUE(registry.Prepare(kID, counting(), failing(failure)).ok());
  auto result = registry.StartPrepared(kID, payload());
  EXPECT_TRUE(runtime::is(result.error(), failure));
  EXPECT_EQ(cancels, 1);  // the controller cancels a failed start
  EXPECT_EQ(registry.currentID(), "");
  EXPECT_TRUE(registry.StopOwned(kID).ok());
  EXPECT_TRUE(runtime::is(registry.WithOwned(kID, [](const EnginePtr&) { return runtime::Error(); }),
                          ErrOwnedStartUnknown()));
  EXPECT_TRUE(registry.Prepare(kOtherID, counting(), succeeding()).ok());
}

TEST_F(OwnedStartTest, StopOfAnOlderIDLeavesTheNewerRunning) {
  EnginePtr older = run(kID);
  ASSERT_TRUE(registry.StopOwned(kID).ok());
  EnginePtr newer = run(kOtherID);
  ASSERT_TRUE(newer);
  EXPECT_TRUE(registry.StopOwned(kID).ok());
  EXPECT_EQ(newer->stops, 0);
  EXPECT_EQ(controller.Snapshot().current, newer);
  EXPECT_EQ(registry.currentID(), kOtherID);
  EXPECT_TRUE(runtime::is(registry.StopOwned(idNumber(5)), ErrOwnedStartUnknown()));
}

TEST_F(OwnedStartTest, AnActionRunningWhenAStopArrivesCompletesFirst) {
  EnginePtr engine = run(kID);
  Gate gate;
  auto renewal = std::async(std::launch::async, [&] {
    return registry.WithOwned(kID, [&](const EnginePtr&) {
      gate.wait();
      return runtime::Error();
    });
  });
  gate.awaitEntered();
  auto stop = std::async(std::launch::async, [&] { return registry.StopOwned(kID); });
  settle();
  EXPECT_EQ(stop.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_TRUE(runtime::is(registry.WithOwned(kID, [](const EnginePtr&) { return runtime::Error(); }),
                          ErrOwnedStartUnknown()));
  gate.open();
  EXPECT_TRUE(runtime::is(renewal.get(), ErrOwnedStartCanceled()));
  EXPECT_TRUE(stop.get().ok());
  EXPECT_EQ(engine->stops, 1);
}

TEST_F(OwnedStartTest, SeveralStopsOfOneOperation) {
  EnginePtr engine = run(kID);
  std::vector<std::future<runtime::Error>> stops;
  for (int i = 0; i < 4; ++i) stops.push_back(std::async(std::launch::async, [&] { return registry.StopOwned(kID); }));
  for (auto& stop : stops) EXPECT_TRUE(stop.get().ok());
  EXPECT_EQ(engine->stops, 1);
  EXPECT_EQ(registry.currentID(), "");
}

TEST_F(OwnedStartTest, LegacyAndOwnedNeverCross) {
  // A legacy start while an owned operation is reserved is refused and cancelled.
  ASSERT_TRUE(registry.Prepare(kID, counting(), succeeding()).ok());
  int legacyCancels = 0;
  auto refused = registry.StartLegacy([&] { ++legacyCancels; }, succeeding(), payload());
  EXPECT_TRUE(runtime::is(refused.error(), ErrBusy()));
  EXPECT_EQ(legacyCancels, 1);
  ASSERT_TRUE(registry.StartPrepared(kID, payload()));
  // Legacy calls do not touch the owned operation.
  EXPECT_TRUE(runtime::is(registry.StopLegacy(), ErrOwnedStartUnknown()));
  EXPECT_TRUE(runtime::is(registry.WithLegacy([](const EnginePtr&) { return runtime::Error(); }), ErrOwnedStartUnknown()));
  EXPECT_EQ(engines.back()->stops, 0);
  ASSERT_TRUE(registry.StopOwned(kID).ok());

  // A legacy operation: owned calls do not touch it.
  auto legacy = registry.StartLegacy(counting(), succeeding(), payload());
  ASSERT_TRUE(legacy);
  EXPECT_EQ(registry.currentID(), "legacy-1");
  EXPECT_TRUE(runtime::is(registry.StopOwned(kOtherID), ErrOwnedStartUnknown()));
  EXPECT_TRUE(runtime::is(registry.Prepare(kOtherID, counting(), succeeding()), ErrBusy()));
  EXPECT_TRUE(runtime::is(registry.StartPrepared("legacy-1", payload()).error(), ErrOwnedStartUnknown()));
  EXPECT_TRUE(runtime::is(registry.StartLegacy(counting(), succeeding(), payload()).error(), ErrBusy()));
  EXPECT_TRUE(registry.WithLegacy([](const EnginePtr&) { return runtime::Error(); }).ok());
  EXPECT_EQ((*legacy)->stops, 0);
  EXPECT_TRUE(registry.StopLegacy().ok());
  EXPECT_EQ((*legacy)->stops, 1);
  // The legacy operation is never drained: a second stop is unknown.
  EXPECT_TRUE(runtime::is(registry.StopLegacy(), ErrOwnedStartUnknown()));
  auto next = registry.StartLegacy(counting(), succeeding(), payload());
  ASSERT_TRUE(next);
  EXPECT_EQ(registry.currentID(), "legacy-2");
  EXPECT_TRUE(registry.StopLegacy().ok());
}

TEST_F(OwnedStartTest, StartWhileTheControllerIsBusyDrainsTheID) {
  auto outside = std::make_shared<FakeEngine>();
  ASSERT_TRUE(controller.Start([] {}, [&] { return EngineResult(outside); }));
  ASSERT_TRUE(registry.Prepare(kID, counting(), succeeding()).ok());
  auto result = registry.StartPrepared(kID, payload());
  EXPECT_TRUE(runtime::is(result.error(), ErrBusy()));
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(registry.currentID(), "");
  EXPECT_TRUE(registry.StopOwned(kID).ok());
  EXPECT_EQ(outside->stops, 0);
  controller.Stop();
}

TEST_F(OwnedStartTest, RememberedIDsAreBounded) {
  for (int i = 0; i < static_cast<int>(kRememberedIDs) + 1; ++i) {
    ASSERT_TRUE(registry.Prepare(idNumber(i), counting(), succeeding()).ok()) << i;
    ASSERT_TRUE(registry.StopOwned(idNumber(i)).ok());
  }
  EXPECT_EQ(registry.admittedCount(), kRememberedIDs);
  EXPECT_EQ(registry.drainedCount(), kRememberedIDs);
  // The oldest id is forgotten: its stop is unknown now; the next oldest is still drained.
  EXPECT_TRUE(runtime::is(registry.StopOwned(idNumber(0)), ErrOwnedStartUnknown()));
  EXPECT_TRUE(registry.StopOwned(idNumber(1)).ok());
  EXPECT_TRUE(runtime::is(registry.Prepare(idNumber(1), counting(), succeeding()), ErrOwnedStartUnknown()));
}

TEST_F(OwnedStartTest, ConcurrentCallersNeverSeeTwoOperations) {
  std::vector<std::thread> threads;
  std::atomic<int> prepared{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        const std::string id = idNumber(t * 1000 + i);
        if (!registry.Prepare(id, counting(), succeeding()).ok()) continue;
        prepared.fetch_add(1);
        (void)registry.StartPrepared(id, payload());
        (void)registry.WithOwned(id, [](const EnginePtr&) { return runtime::Error(); });
        EXPECT_TRUE(registry.StopOwned(id).ok());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_GT(prepared, 0);
  EXPECT_EQ(registry.currentID(), "");
  EXPECT_FALSE(controller.Snapshot().running);
  for (const EnginePtr& engine : engines) EXPECT_EQ(engine->stops, 1);
}

}  // namespace
}  // namespace korvel::core::lifecycle
