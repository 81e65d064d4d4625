#include "windows/host/window/host_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "lib/log/capture.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/channels/method_channel.h"
#include "platform/toolkit/engine/engine.h"
#include "platform/toolkit/engine/engine_view.h"
#include "platform/toolkit/engine/plugin_registry.h"
#include "platform/toolkit/ui/backend/headless_view.h"
#include "platform/win/debug/sim_debug_output.h"
#include "platform/win/files/sim_file_system.h"
#include "platform/win/registry/sim_registry.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/wfp/sim_wfp.h"
#include "platform/win/window/sim_window_system.h"
#include "windows/host/entry/launch_arguments.h"
#include "windows/host/entry/make_engine_project.h"
#include "windows/host/entry/runner_entry.h"
#include "windows/vpn_bridge/vpn_channel.h"

namespace korvel::runner {
namespace {

namespace pw = platform::win;
using namespace std::chrono_literals;
using toolkit::channels::MethodChannel;
using toolkit::channels::MethodOutcome;

#ifdef KORVEL_FAKE_APP_PATH
const std::filesystem::path kFakeAppFolder = std::filesystem::path(KORVEL_FAKE_APP_PATH).parent_path();
#define REQUIRE_FAKE_APP()
#else
const std::filesystem::path kFakeAppFolder;
#define REQUIRE_FAKE_APP() GTEST_SKIP() << "the fake app library is not part of this build"
#endif

class HostWindowTest : public ::testing::Test {
 protected:
  std::unique_ptr<HostWindow> makeWindow(std::u16string commandLine = u"korvel_vpn.exe") {
    ports = makeSimRunnerPorts(host, executor, std::move(commandLine));
    auto project = MakeEngineProject(kFakeAppFolder);
    project.entrypointArguments = ReadLaunchArguments(*ports.commandLine);
    return std::make_unique<HostWindow>(project, ports, [this] { return ReadLaunchArguments(*ports.commandLine); });
  }

  // Runs the UI thread (frames are timers on the virtual clock) for a while.
  void run(time::Duration d = 1s) { executor.advance(d); }

  std::vector<std::string> hostLines() const {
    std::vector<std::string> out;
    for (const auto& line : capture.withTag("host")) out.push_back(line.text);
    return out;
  }

  log::ScopedLogCapture capture;
  time::VirtualClock clock;
  pw::sim::SimHost host{clock};
  toolkit::async::VirtualExecutor executor{clock};
  RunnerPorts ports;
};

struct DpiCase {
  unsigned dpi;
  pw::Rect workArea;
  int clientWidth;
  int clientHeight;
};

class HostWindowSizeTest : public HostWindowTest, public ::testing::WithParamInterface<DpiCase> {};

TEST_P(HostWindowSizeTest, ClientAreaScalesWithTheDpiAndTheWindowIsCentredOnTheWorkArea) {
  REQUIRE_FAKE_APP();
  const auto& c = GetParam();
  // The monitor nearest (0, 0) decides, whatever other monitors there are.
  host.facet<pw::sim::SimDesktop>().setMonitors({
      {2, {-2560, 0, 0, 1440}, {-2560, 0, 0, 1400}, 96, false},
      {1, {0, 0, 3840, 2160}, c.workArea, c.dpi, true},
  });
  auto window = makeWindow();
  ASSERT_TRUE(window->Create(kMainWindowTitle, {900, 900}, {kMainWindowWidth, kMainWindowHeight}));

  EXPECT_EQ(window->ClientArea(), (pw::Rect{0, 0, c.clientWidth, c.clientHeight}));
  const auto info = ports.windows->windowInfo(window->GetHandle());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->title, "KorvelVPN");
  EXPECT_EQ(info->style & pw::window_style::kSizingBorder, 0u);
  EXPECT_EQ(info->style & pw::window_style::kMaximizeBox, 0u);
  EXPECT_GT(info->rect.width(), c.clientWidth);  // the frame is around the client area
  // Centred: equal margins, the odd pixel going to the right and bottom.
  const int horizontal = (c.workArea.left + c.workArea.right) - (info->rect.left + info->rect.right);
  const int vertical = (c.workArea.top + c.workArea.bottom) - (info->rect.top + info->rect.bottom);
  EXPECT_TRUE(horizontal == 0 || horizontal == 1) << horizontal;
  EXPECT_TRUE(vertical == 0 || vertical == 1) << vertical;
  window.reset();
}

INSTANTIATE_TEST_SUITE_P(Dpi, HostWindowSizeTest,
                         ::testing::Values(DpiCase{96, {0, 0, 1920, 1040}, 400, 720},
                                           DpiCase{120, {0, 0, 2400, 1350}, 500, 900},
                                           DpiCase{144, {0, 40, 3840, 2160}, 600, 1080},
                                           DpiCase{144, {100, 0, 2981, 1621}, 600, 1080}));

struct LoginFlagCase {
  const char* name;
  std::u16string commandLine;
  bool shown;
};

class LoginFlagTest : public HostWindowTest, public ::testing::WithParamInterface<LoginFlagCase> {};

TEST_P(LoginFlagTest, TheWindowShowsAfterTheFirstFrameUnlessStartedAtLogin) {
  REQUIRE_FAKE_APP();
  auto window = makeWindow(GetParam().commandLine);
  ASSERT_TRUE(window->Create(kMainWindowTitle, {0, 0}, {kMainWindowWidth, kMainWindowHeight}));
  // Never visible before the first frame.
  EXPECT_FALSE(ports.windows->windowInfo(window->GetHandle())->visible);
  run();
  EXPECT_EQ(ports.windows->windowInfo(window->GetHandle())->visible, GetParam().shown);
  window.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Flags, LoginFlagTest,
    ::testing::Values(LoginFlagCase{"NoArguments", u"korvel_vpn.exe", true},
                      LoginFlagCase{"Exact", u"korvel_vpn.exe --korvel-login", false},
                      LoginFlagCase{"ExactAmongOthers", u"korvel_vpn.exe korvelvpn://x --korvel-login", false},
                      LoginFlagCase{"OnlyBeginsWithIt", u"korvel_vpn.exe --korvel-login=1", true},
                      LoginFlagCase{"OtherCase", u"korvel_vpn.exe --Korvel-Login", true},
                      LoginFlagCase{"Prefix", u"korvel_vpn.exe x--korvel-login", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostWindowTest, RegistersPluginsAndChannelsAndTheAppTalksToTheRunner) {
  REQUIRE_FAKE_APP();
  auto window = makeWindow();
  ASSERT_TRUE(window->Create(kMainWindowTitle, {0, 0}, {kMainWindowWidth, kMainWindowHeight}));
  auto* engine = window->engineController()->engine();
  EXPECT_EQ(engine->plugins().registrationOrder(),
            (std::vector<std::string>{"app_links", "push_core", "alert_dialogs", "secure_storage", "time_zone",
                                      "audio_recording", "screen", "sharing", "tray", "url_launcher",
                                      "window_manager", "wireguard"}));
  for (const char* channel : {"com.korvelvpn.vpn", "app.korvelvpn/draxo", "app.korvelvpn/artifact_export",
                              "app.korvelvpn/desktop_login", "com.korvelvpn.cli", "app.korvelvpn/installed_apps",
                              "app.korvelvpn/reconnect_hold"}) {
    EXPECT_TRUE(engine->messenger().hasMessageHandler(channel)) << channel;
  }
  // The fake app asked the runner for the tunnel status at its entry; the answer comes from
  // a bridge worker thread, posted to the UI thread. Until it is there the app answers that
  // it is pending; each time, the UI thread waits for the next post from another thread.
  MethodChannel app("korvel.test/app", engine->messenger());
  std::optional<MethodOutcome> status;
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (!(status && status->isSuccess()) && std::chrono::steady_clock::now() < end) {
    auto asked = app.invokeMethod("runnerStatus");
    executor.pumpUntil([&] { return asked.isReady(); }, 60s);
    if (!asked.isReady()) break;
    status = asked.value();
    if (!status->isSuccess()) executor.pumpIo(1s);
  }
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->isSuccess()) << status->debugString();
  window.reset();
}

TEST_F(HostWindowTest, RunHeadlessTheWindowsFramesPaintNothing) {
  REQUIRE_FAKE_APP();
  auto window = makeWindow();
  ASSERT_TRUE(window->Create(kMainWindowTitle, {0, 0}, {kMainWindowWidth, kMainWindowHeight}));
  toolkit::ui::HeadlessView* view = window->engineController()->view()->headlessView();
  ASSERT_NE(view, nullptr) << "the tests run on the offscreen platform, where the view is headless";
  run();
  EXPECT_GE(view->binding().scheduler().frameCount(), 1u) << "the app's frames are drawn";
  EXPECT_EQ(view->framesPainted(), 0u) << "but nobody sees their pixels";
  EXPECT_TRUE(view->frame().isNull());
  window.reset();
}

TEST_F(HostWindowTest, SessionEndRunsTheShutdownOnceInOrderAndTheDestructorDoesNotRepeatIt) {
  REQUIRE_FAKE_APP();
  auto window = makeWindow();
  ASSERT_TRUE(window->Create(kMainWindowTitle, {0, 0}, {kMainWindowWidth, kMainWindowHeight}));
  window->EnableQuitOnClose(true);
  run();
  const auto handle = window->GetHandle();
  executor.postAfter(2s, [&] {
    pw::WindowMessage end;
    end.kind = pw::MessageKind::sessionEnd;
    end.wParam = 1;
    ports.windows->sendMessage(handle, end);
  });
  EXPECT_EQ(ports.windows->runMessageLoop(), 0);
  EXPECT_FALSE(ports.windows->isWindow(handle));
  EXPECT_EQ(window->engineController(), nullptr);
  const std::vector<std::string> shutdown = {"shutdown: control pipe server", "shutdown: installed programs",
                                             "shutdown: reconnect hold", "shutdown: vpn bridge", "shutdown: engine"};
  EXPECT_EQ(hostLines(), shutdown);

  window.reset();
  auto expected = shutdown;
  expected.push_back("release: reconnect hold");
  expected.push_back("release: vpn bridge");
  EXPECT_EQ(hostLines(), expected);
  EXPECT_FALSE(ports.windows->isClassRegistered(kMainWindowClassName));
}

TEST_F(HostWindowTest, TheReconnectHoldFiltersOverTheBridgePortsUntilTheWindowCloses) {
  REQUIRE_FAKE_APP();
  host.facet<pw::sim::SimFileSystem>().putFile("C:\\Program Files\\KorvelVPN\\korvel_vpn.exe", {});
  auto window = makeWindow();
  ASSERT_TRUE(window->Create(kMainWindowTitle, {0, 0}, {kMainWindowWidth, kMainWindowHeight}));
  MethodChannel app("app.korvelvpn/reconnect_hold", window->engineController()->engine()->appMessenger());
  auto armed = app.invokeMethod("arm", toolkit::channels::EncodableMap{{"token", 5}, {"timeoutMs", 60000}});
  executor.runUntilIdle();
  ASSERT_TRUE(armed.isReady());
  EXPECT_EQ(armed.value(), MethodOutcome::success(true));
  auto& wfp = host.facet<pw::sim::SimWfp>();
  const pw::WfpConnection browser{.layer = pw::WfpLayer::aleAuthConnectV4,
                                  .appPath = "C:\\Program Files\\Browser\\browser.exe",
                                  .remoteAddress = *toolkit::io::net::IpAddress::parse("93.184.216.34"),
                                  .remotePort = 443};
  EXPECT_EQ(wfp.evaluate(browser).action, pw::WfpAction::block);

  window.reset();
  EXPECT_EQ(wfp.evaluate(browser).action, pw::WfpAction::permit);
  EXPECT_EQ(wfp.openSessions(), 0u);
  const auto lines = host.facet<pw::sim::SimDebugOutput>().lines();
  EXPECT_EQ(lines, (std::vector<std::string>{"KorvelVPN reconnect hold: armed",
                                             "KorvelVPN reconnect hold: released: shutdown"}));
}

TEST_F(HostWindowTest, ASessionEndThatDoesNotEndTheSessionChangesNothing) {
  REQUIRE_FAKE_APP();
  auto window = makeWindow();
  ASSERT_TRUE(window->Create(kMainWindowTitle, {0, 0}, {kMainWindowWidth, kMainWindowHeight}));
  pw::WindowMessage query;
  query.kind = pw::MessageKind::sessionEnd;
  query.wParam = 0;
  ports.windows->sendMessage(window->GetHandle(), query);
  EXPECT_TRUE(ports.windows->isWindow(window->GetHandle()));
  EXPECT_TRUE(hostLines().empty());
  window.reset();
}

TEST_F(HostWindowTest, DisconnectAfterTheBridgeShutdownBeganIsRefused) {
  REQUIRE_FAKE_APP();
  auto window = makeWindow();
  ASSERT_TRUE(window->Create(kMainWindowTitle, {0, 0}, {kMainWindowWidth, kMainWindowHeight}));
  // Called as the app calls: from its end of the channels.
  auto& messenger = window->engineController()->engine()->appMessenger();
  MethodChannel app(kVpnChannelName, messenger);

  auto before = app.invokeMethod("disconnect");
  executor.pumpUntil([&] { return before.isReady(); }, 20s);
  ASSERT_TRUE(before.isReady());
  EXPECT_EQ(before.value(), MethodOutcome::success(true));

  ShutdownVpnBridge(window->bridge());
  auto during = app.invokeMethod("disconnect");
  executor.pumpUntil([&] { return during.isReady(); }, 20s);
  ASSERT_TRUE(during.isReady());
  EXPECT_EQ(during.value(), MethodOutcome::error("SHUTTING_DOWN", std::string("The VPN bridge is shutting down")));
  window.reset();
}

TEST_F(HostWindowTest, TheTitleBarFollowsTheAppTheme) {
  REQUIRE_FAKE_APP();
  auto& registry = host.facet<pw::sim::SimRegistry>();
  auto window = makeWindow();
  ASSERT_TRUE(window->Create(kMainWindowTitle, {0, 0}, {kMainWindowWidth, kMainWindowHeight}));
  EXPECT_FALSE(ports.windows->windowInfo(window->GetHandle())->darkTitleBarSet);  // no value: left alone

  registry.setDword(pw::RegistryHive::currentUser, pw::kPersonalizeKey, pw::kAppsUseLightTheme, 0);
  pw::WindowMessage changed;
  changed.kind = pw::MessageKind::themeChanged;
  ports.windows->sendMessage(window->GetHandle(), changed);
  EXPECT_TRUE(ports.windows->windowInfo(window->GetHandle())->darkTitleBar);

  registry.setDword(pw::RegistryHive::currentUser, pw::kPersonalizeKey, pw::kAppsUseLightTheme, 1);
  ports.windows->sendMessage(window->GetHandle(), changed);
  EXPECT_FALSE(ports.windows->windowInfo(window->GetHandle())->darkTitleBar);
  window.reset();
}

TEST_F(HostWindowTest, AnEngineThatCannotStartFailsTheCreation) {
  ports = makeSimRunnerPorts(host, executor);
  HostWindow window(MakeEngineProject("/nonexistent/korvel-data"), ports, [] { return std::vector<std::string>{}; });
  EXPECT_FALSE(window.Create(kMainWindowTitle, {0, 0}, {kMainWindowWidth, kMainWindowHeight}));
  EXPECT_EQ(window.engineController(), nullptr);
}

}  // namespace
}  // namespace korvel::runner
