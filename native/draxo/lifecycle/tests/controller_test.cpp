#include "native/draxo/lifecycle/controller.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "native/draxo/lifecycle/tests/lifecycle_fakes.h"

namespace korvel::core::lifecycle {
namespace {

using testing::FakeEngine;
using testing::Gate;
using Engines = Controller<FakeEngine>;

TEST(ControllerTest, StartKeepsTheEngineAndRefusesASecondStart) {
  Engines controller;
  auto engine = std::make_shared<FakeEngine>();
  int cancels = 0;
  auto started = controller.Start([&] { ++cancels; }, [&] { return runtime::Result<std::shared_ptr<FakeEngine>>(engine); });
  ASSERT_TRUE(started);
  EXPECT_EQ(*started, engine);
  EXPECT_EQ(cancels, 0);
  auto view = controller.Snapshot();
  EXPECT_EQ(view.current, engine);
  EXPECT_TRUE(view.running);
  EXPECT_FALSE(view.starting);

  int secondCancels = 0;
  bool ran = false;
  auto second = controller.Start([&] { ++secondCancels; }, [&] {
    ran = true;
    return runtime::Result<std::shared_ptr<FakeEngine>>(std::make_shared<FakeEngine>());
  });
  ASSERT_FALSE(second);
  EXPECT_TRUE(runtime::is(second.error(), ErrBusy()));
  EXPECT_EQ(secondCancels, 1);
  EXPECT_FALSE(ran);

  controller.Stop();
  EXPECT_EQ(engine->stops, 1);
  EXPECT_FALSE(controller.Snapshot().running);
  controller.Stop();
  EXPECT_EQ(engine->stops, 1);
}

TEST(ControllerTest, FailedStartCallsCancelAndLeavesItIdle) {
  Engines controller;
  int cancels = 0;
  const runtime::Error failure = runtime::Error::make(runtime::ErrorKind::refused, "draxo: start tunnel: refused");
  auto result = controller.Start([&] { ++cancels; }, [&] { return runtime::Result<std::shared_ptr<FakeEngine>>(failure); });
  ASSERT_FALSE(result);
  EXPECT_TRUE(runtime::is(result.error(), failure));
  EXPECT_EQ(cancels, 1);
  auto view = controller.Snapshot();
  EXPECT_FALSE(view.running);
  EXPECT_FALSE(view.starting);
  auto again = controller.Start([] {}, [] { return runtime::Result<std::shared_ptr<FakeEngine>>(std::make_shared<FakeEngine>()); });
  EXPECT_TRUE(again);
}

TEST(ControllerTest, StopDuringAStartCancelsItAndStopsItsEngine) {
  Engines controller;
  Gate gate;
  auto engine = std::make_shared<FakeEngine>();
  std::atomic<int> cancels{0};
  auto start = std::async(std::launch::async, [&] {
    return controller.Start([&] { cancels.fetch_add(1); }, [&] {
      gate.wait();
      return runtime::Result<std::shared_ptr<FakeEngine>>(engine);
    });
  });
  gate.awaitEntered();
  EXPECT_TRUE(controller.Snapshot().starting);
  EXPECT_FALSE(controller.Snapshot().running);
  controller.Stop();
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(controller.Snapshot().starting);
  gate.open();
  auto result = start.get();
  ASSERT_FALSE(result);
  EXPECT_TRUE(runtime::is(result.error(), ErrCanceled()));
  EXPECT_EQ(engine->stops, 1);
  EXPECT_EQ(cancels, 2);
  EXPECT_FALSE(controller.Snapshot().running);
}

TEST(ControllerTest, StartIsRefusedWhileAStartIsInFlight) {
  Engines controller;
  Gate gate;
  auto first = std::async(std::launch::async, [&] {
    return controller.Start([] {}, [&] {
      gate.wait();
      return runtime::Result<std::shared_ptr<FakeEngine>>(std::make_shared<FakeEngine>());
    });
  });
  gate.awaitEntered();
  int cancels = 0;
  auto second = controller.Start([&] { ++cancels; }, [] { return runtime::Result<std::shared_ptr<FakeEngine>>(std::make_shared<FakeEngine>()); });
  EXPECT_TRUE(runtime::is(second.error(), ErrBusy()));
  EXPECT_EQ(cancels, 1);
  gate.open();
  EXPECT_TRUE(first.get());
}

// An engine whose stop blocks until the test lets it go, to see the stopping state.
struct SlowEngine {
  Gate* gate = nullptr;
  void Stop() { gate->wait(); }
};

TEST(ControllerTest, StartIsRefusedWhileAnEngineIsBeingStopped) {
  Controller<SlowEngine> controller;
  Gate gate;
  auto engine = std::make_shared<SlowEngine>();
  engine->gate = &gate;
  ASSERT_TRUE(controller.Start([] {}, [&] { return runtime::Result<std::shared_ptr<SlowEngine>>(engine); }));
  auto stop = std::async(std::launch::async, [&] { controller.Stop(); });
  gate.awaitEntered();
  auto refused = controller.Start([] {}, [&] { return runtime::Result<std::shared_ptr<SlowEngine>>(engine); });
  EXPECT_TRUE(runtime::is(refused.error(), ErrBusy()));
  EXPECT_FALSE(controller.Snapshot().running);
  gate.open();
  stop.get();
}

}  // namespace
}  // namespace korvel::core::lifecycle
