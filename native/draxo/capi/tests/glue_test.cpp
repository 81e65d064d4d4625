// The interface glue over an engine made in the test (the engine start cannot make one
// yet): start replies, state, status and application routes with a running engine.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "lib/time/virtual_clock.h"
#include "native/draxo/capi/app_routes.h"
#include "native/draxo/capi/engine_status.h"
#include "native/draxo/capi/owned_starts.h"
#include "native/draxo/lifecycle/errors.h"

namespace korvel::core::capi {
namespace {

std::shared_ptr<engine::Engine> makeEngine(time::Clock& clock, engine::Settings settings) {
  engine::EngineStart start;
  start.settings = std::move(settings);
  start.seed = crypto::SecretBytes(crypto::Bytes(32, 1));
  return std::make_shared<engine::Engine>(std::move(start), clock);
}

class GlueTest : public ::testing::Test {
 protected:
  // Installs `engine` in the controller as a successful start would.
  void install(const std::shared_ptr<engine::Engine>& engine) {
    ASSERT_TRUE(state.runtime.Start([] {}, [&] { return runtime::Result<std::shared_ptr<engine::Engine>>(engine); }));
  }

  time::VirtualClock clock;
  CoreState state{clock};
};

TEST_F(GlueTest, StartReplies) {
  auto engine = makeEngine(clock, {.Carriers = {"203.0.113.7", "2001:db8::7"},
                                   .TunnelIPv6 = "fd00::2",
                                   .MTU = 1420,
                                   .DNS = {"10.203.0.1"},
                                   .LUID = 42});
  EXPECT_EQ(ownedReply(engine, true), "OK carriers=203.0.113.7,2001:db8::7 tunnel6=fd00::2 mtu=1420 dns=10.203.0.1 luid=42");
  EXPECT_EQ(ownedReply(makeEngine(clock, {.Carriers = {"192.0.2.10"}}), false), "OK carriers=192.0.2.10");

  const runtime::Error canceled = lifecycle::ErrOwnedStartCanceled();
  EXPECT_EQ(ownedReply(canceled, true), "ERR OPERATION_CANCELLED: draxo: original owned operation canceled");
  EXPECT_EQ(ownedReply(canceled, false), "ERR draxo: original owned operation canceled");
  EXPECT_EQ(ownedReply(canceled.wrap("draxo: start tunnel"), true),
            "ERR OPERATION_CANCELLED: draxo: start tunnel: draxo: original owned operation canceled");
  EXPECT_EQ(ownedReply(lifecycle::ErrCanceled(), true), "ERR context canceled");
  EXPECT_EQ(ownedReply(lifecycle::ErrBusy(), true), "ERR draxo: already running or stopping");
}

TEST_F(GlueTest, StateAndStatusFollowTheEngine) {
  EXPECT_EQ(engineState(state), 0);
  EXPECT_EQ(statusReply(state), R"({"error":"","running":false})");
  auto engine = makeEngine(clock, {.Carriers = {"192.0.2.10"}});
  install(engine);
  EXPECT_EQ(engineState(state), 2);
  EXPECT_EQ(engineRunning(state), 1);
  engine->setErr(runtime::Error::make(runtime::ErrorKind::other, "DRAXO_NATIVE_PACKET_WRITE \"x\""));
  EXPECT_EQ(statusReply(state), R"({"error":"DRAXO_NATIVE_PACKET_WRITE \"x\"","running":true})");
  engine->setErr(runtime::Error::make(runtime::ErrorKind::other, "cut \xc3"));
  EXPECT_EQ(statusReply(state), "{\"error\":\"cut \xef\xbf\xbd\",\"running\":true}");
  EXPECT_EQ(qualityReply(state), R"({"live":false})");
  EXPECT_EQ(appRoutesStatus(state), "off");
  // The engine's stop signal fired while it is still the controller's engine.
  engine->Stop();
  EXPECT_EQ(engineState(state), 0);
  EXPECT_EQ(engineRunning(state), 1);
  state.runtime.Stop();
  EXPECT_EQ(engineRunning(state), 0);
}

TEST_F(GlueTest, StateDuringAStartInFlight) {
  std::mutex mu;
  std::condition_variable cv;
  bool entered = false;
  bool release = false;
  auto engine = makeEngine(clock, {.Carriers = {"192.0.2.10"}});
  std::thread starter([&] {
    auto started = state.runtime.Start([] {}, [&] {
      std::unique_lock lock(mu);
      entered = true;
      cv.notify_all();
      cv.wait(lock, [&] { return release; });
      return runtime::Result<std::shared_ptr<engine::Engine>>(engine);
    });
    EXPECT_TRUE(started);
  });
  {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return entered; });
  }
  EXPECT_EQ(engineState(state), 1);
  EXPECT_EQ(engineRunning(state), 0);
  EXPECT_EQ(statusReply(state), R"({"error":"","running":false})");
  {
    std::lock_guard lock(mu);
    release = true;
    cv.notify_all();
  }
  starter.join();
  EXPECT_EQ(engineState(state), 2);
  EXPECT_EQ(engineRunning(state), 1);
  state.runtime.Stop();
  EXPECT_EQ(engineState(state), 0);
}

TEST_F(GlueTest, ApplicationRoutesGoToTheRunningEngine) {
  auto engine = makeEngine(clock, {.Carriers = {"192.0.2.10"}});
  install(engine);
  EXPECT_EQ(setAppRoutes(state, R"({"a.exe":"direct"})"), "OK stored (no tunnel yet)");
  EXPECT_EQ(engine->appRoutes(), R"({"a.exe":"direct"})");
  EXPECT_EQ(state.appRoutes, R"({"a.exe":"direct"})");
  EXPECT_EQ(setAppRoutes(state, std::string(70000, ' ')), "ERR app routes: text longer than 65536 bytes");
  EXPECT_EQ(state.appRoutes, R"({"a.exe":"direct"})");
  state.runtime.Stop();
  EXPECT_EQ(setAppRoutes(state, "[]"), "ERR app routes: not a JSON object");
  EXPECT_EQ(state.appRoutes, R"({"a.exe":"direct"})");
  EXPECT_EQ(setAppRoutes(state, ""), "OK stored (no tunnel yet)");
  EXPECT_EQ(state.appRoutes, "");
}

TEST_F(GlueTest, RenewalOfTheRunningOwnedOperation) {
  const std::string id = "0123456789abcdef0123456789abcdef";
  auto engine = makeEngine(clock, {.Carriers = {"192.0.2.10"}});
  ASSERT_TRUE(state.ownedRuntime
                  .Prepare(id, [] {}, [&](const lifecycle::OwnedPayload&) {
                    return runtime::Result<std::shared_ptr<engine::Engine>>(engine);
                  })
                  .ok());
  EXPECT_EQ(startPrepared(state, id, lifecycle::OwnedPayload()), "OK carriers=192.0.2.10");
  const std::string renewal = renewOwned(state, id, "{}", "{}", R"({"mode":"d2"})", true);
  EXPECT_EQ(renewal.rfind("ERR draxo: profile rejected: DRAXO invalid signing key", 0), std::string::npos);
  EXPECT_EQ(renewal.rfind("ERR draxo: profile rejected: ", 0), 0u) << renewal;
  EXPECT_EQ(engine->features(), "");  // a failed renewal stores no start options
  EXPECT_EQ(stopOwned(state, id), "OK");
  EXPECT_EQ(engine->State(), 0);
  EXPECT_EQ(stopOwned(state, id), "OK");
  EXPECT_EQ(renewOwned(state, id, "", "", "", false), "ERR draxo: unknown original operation");
}

}  // namespace
}  // namespace korvel::core::capi
