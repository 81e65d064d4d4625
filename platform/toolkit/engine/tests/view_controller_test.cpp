#include "platform/toolkit/engine/view_controller.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "lib/log/capture.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/channels/method_channel.h"
#include "platform/toolkit/ui/backend/headless_view.h"
#include "testing/fakes/app/fake_app_probe.h"

namespace korvel::toolkit::engine {
namespace {

using namespace std::chrono_literals;
using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using channels::MethodOutcome;
using testing::fakes::FakeAppProbe;

EngineProject fakeAppProject(std::vector<std::string> arguments = {}) {
  EngineProject project;
  project.assetsPath = "/nonexistent/assets";
  project.icuDataPath = "/nonexistent/icudtl.dat";
  project.appLibraryPath = KORVEL_FAKE_APP_PATH;
  project.entrypointArguments = std::move(arguments);
  return project;
}

FakeAppProbe& fakeAppProbe() {
  void* library = dlopen(KORVEL_FAKE_APP_PATH, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) throw std::runtime_error(dlerror());
  auto probe = reinterpret_cast<testing::fakes::FakeAppProbeFn>(dlsym(library, testing::fakes::kFakeAppProbeSymbol));
  if (probe == nullptr) throw std::runtime_error("the fake app has no probe");
  return *probe();
}

bool anyLineContains(const log::ScopedLogCapture& capture, const std::string& text) {
  const auto lines = capture.formatted();
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

class EngineViewControllerTest : public ::testing::Test {
 protected:
  std::unique_ptr<EngineViewController> start(EngineProject project = fakeAppProject()) {
    return std::make_unique<EngineViewController>(400, 720, project, ui, EngineViewOptions{.headless = true});
  }

  // Calls the fake app and runs the UI thread until it answered.
  MethodOutcome callApp(Engine& engine, const std::string& method) {
    channels::MethodChannel channel(testing::fakes::kFakeAppChannel, engine.messenger());
    async::Future<MethodOutcome> outcome = channel.invokeMethod(method);
    ui.runUntilIdle();
    if (!outcome.isReady()) return MethodOutcome::error("TEST", "no answer");
    return outcome.value();
  }

  time::VirtualClock clock;
  async::VirtualExecutor ui{clock};
};

TEST_F(EngineViewControllerTest, EntryRunsOnTheUiThreadWithTheArguments) {
  const std::vector<std::string> arguments = {"--korvel-login", "korvelvpn://connect?x=1", "ünï"};
  auto controller = start(fakeAppProject(arguments));
  ASSERT_NE(controller->engine(), nullptr);
  ASSERT_NE(controller->view(), nullptr);
  EXPECT_TRUE(controller->view()->headless());
  EXPECT_EQ(controller->view()->nativeWindow(), nullptr);

  EXPECT_EQ(callApp(*controller->engine(), "entryOnUiThread"), MethodOutcome::success(true));
  EXPECT_EQ(callApp(*controller->engine(), "arguments"),
            MethodOutcome::success(EncodableList{"--korvel-login", "korvelvpn://connect?x=1", "ünï"}));
}

TEST_F(EngineViewControllerTest, ChannelRoundTripBothWays) {
  auto controller = start();
  ASSERT_NE(controller->engine(), nullptr);
  // The runner registers its channels after the controller exists, as the host does; the
  // app's call made during its entry is delivered after that.
  channels::MethodChannel vpn("com.korvelvpn.vpn", controller->engine()->messenger());
  int statusCalls = 0;
  vpn.setMethodCallHandler([&](channels::MethodCall call, channels::MethodResult result) {
    if (call.method == "status") ++statusCalls;
    result.success("disconnected");
  });

  EXPECT_EQ(callApp(*controller->engine(), "ping"), MethodOutcome::success("pong"));
  EXPECT_EQ(callApp(*controller->engine(), "runnerStatus"),
            MethodOutcome::success(EncodableMap{{"kind", "success"}, {"value", "disconnected"}}));
  EXPECT_EQ(callApp(*controller->engine(), "nope"), MethodOutcome::notImplemented());
  EXPECT_EQ(statusCalls, 1);
}

TEST_F(EngineViewControllerTest, RunnerWithoutTheVpnChannelIsSeenAsNoHandler) {
  auto controller = start();
  ASSERT_NE(controller->engine(), nullptr);
  ui.runUntilIdle();  // the app's call made during its entry ends
  EXPECT_EQ(callApp(*controller->engine(), "runnerStatus"), MethodOutcome::success(EncodableMap{{"kind", "noHandler"}}));
}

TEST_F(EngineViewControllerTest, NextFrameCallbackFiresOnceAfterTheFirstFrame) {
  auto controller = start();
  ASSERT_NE(controller->engine(), nullptr);
  ui::HeadlessView* view = controller->view()->headlessView();
  ASSERT_NE(view, nullptr);
  int fired = 0;
  std::uint64_t framesWhenFired = 0;
  controller->engine()->setNextFrameCallback([&] {
    ++fired;
    framesWhenFired = view->framesPainted();
  });
  controller->view()->forceRedraw();
  EXPECT_EQ(fired, 0) << "no frame was drawn yet";
  EXPECT_EQ(view->framesPainted(), 0u);

  ui.advance(20ms);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(framesWhenFired, 1u) << "after the first frame was painted";

  controller->view()->forceRedraw();
  ui.advance(50ms);
  controller->engine()->reloadSystemFonts();
  ui.advance(50ms);
  EXPECT_EQ(fired, 1);
  EXPECT_GE(view->framesPainted(), 2u);
}

TEST_F(EngineViewControllerTest, NoAppCodeRunsAfterTheControllerIsDestroyed) {
  auto controller = start();
  ASSERT_NE(controller->engine(), nullptr);
  FakeAppProbe& probe = fakeAppProbe();
  ui.advance(2500ms);
  ASSERT_EQ(probe.periodicTicks.load(), 2);
  ASSERT_EQ(probe.delayedRuns.load(), 0);

  channels::BinaryMessenger& messenger = controller->engine()->messenger();
  channels::BinaryMessenger& appEnd = controller->engine()->appMessenger();
  ASSERT_TRUE(appEnd.hasMessageHandler(testing::fakes::kFakeAppChannel));
  async::Executor& appExecutor = controller->engine()->executor();
  // A channel of the runner that outlives the engine, as the host's channels do.
  auto lateChannel = std::make_unique<channels::MethodChannel>("com.korvelvpn.vpn", messenger);
  lateChannel->setMethodCallHandler([](channels::MethodCall, channels::MethodResult result) { result.success(); });
  const int handlerCalls = probe.handlerCalls.load();

  controller.reset();
  EXPECT_EQ(ui.pendingTimers(), 0u) << "every timer of the app and of its view was cancelled";
  EXPECT_FALSE(appEnd.hasMessageHandler(testing::fakes::kFakeAppChannel));
  EXPECT_FALSE(messenger.hasMessageHandler("com.korvelvpn.vpn"));

  // A worker handing back a result, and the runner sending to the app, after the stop.
  std::thread worker([&] { appExecutor.post([&] { probe.periodicTicks.fetch_add(100); }); });
  worker.join();
  messenger.send(testing::fakes::kFakeAppChannel, {});
  ui.advance(10s);
  ui.pumpIo(5ms);
  EXPECT_EQ(probe.periodicTicks.load(), 2);
  EXPECT_EQ(probe.delayedRuns.load(), 0);
  EXPECT_EQ(probe.handlerCalls.load(), handlerCalls);
  lateChannel.reset();  // clears its registration on the stopped messenger, harmlessly
}

TEST_F(EngineViewControllerTest, RegisteredPluginsGoWhenTheEngineStops) {
  auto controller = start();
  ASSERT_NE(controller->engine(), nullptr);
  auto plugin = std::make_shared<int>(7);
  PluginRegistrar& registrar = controller->engine()->plugins().registrarForPlugin("numbers");
  EXPECT_EQ(&registrar.executor(), &controller->engine()->executor());
  registrar.addPlugin<int>(plugin);
  EXPECT_EQ(controller->engine()->plugins().get<int>(), plugin);
  controller.reset();
  EXPECT_EQ(plugin.use_count(), 1);
}

struct FailureCase {
  std::string name;
  std::string library;
  std::string entrypoint;
  std::vector<std::string> arguments;
  std::string logged;
};

class EngineStartFailureTest : public EngineViewControllerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(EngineStartFailureTest, LeavesNoEngineAndNoViewAndSaysWhy) {
  const FailureCase& c = GetParam();
  EngineProject project = fakeAppProject(c.arguments);
  if (!c.library.empty()) project.appLibraryPath = c.library;
  project.entrypoint = c.entrypoint;

  log::ScopedLogCapture capture;
  auto controller = start(project);
  EXPECT_EQ(controller->engine(), nullptr);
  EXPECT_EQ(controller->view(), nullptr);
  EXPECT_TRUE(anyLineContains(capture, c.logged)) << ::testing::PrintToString(capture.formatted());
  EXPECT_EQ(ui.pendingTimers(), 0u);
  ui.advance(10s);
  EXPECT_EQ(fakeAppProbe().periodicTicks.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, EngineStartFailureTest,
    ::testing::Values(
        FailureCase{"MissingLibrary", "/nonexistent/data/libapp.so", "", {}, "cannot load the app library /nonexistent/data/libapp.so"},
        FailureCase{"MissingSymbol", "", "korvel_no_such_entry", {}, "has no entry symbol korvel_no_such_entry"},
        FailureCase{"EntryFails", "", "", {"--fake-app-exit=3"}, "the app's entry korvel_app_entry failed with 3"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(EngineViewControllerTest, RefusesToStartOffTheUiThread) {
  log::ScopedLogCapture capture;
  std::unique_ptr<EngineViewController> controller;
  std::thread other([&] { controller = start(); });
  other.join();
  EXPECT_EQ(controller->engine(), nullptr);
  EXPECT_TRUE(anyLineContains(capture, "must be started on the UI thread"));
}

}  // namespace
}  // namespace korvel::toolkit::engine
