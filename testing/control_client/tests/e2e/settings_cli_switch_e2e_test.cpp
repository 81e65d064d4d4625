// The settings page's command-line control switch over the whole control path: the page in
// the widget tester, the app's control server, the channel to the runner and the runner's
// pipe server making the real control socket in a runtime folder of the test's own. On, the
// socket is there; off, it is gone; a pipe the runner cannot open leaves the switch off and
// stores nothing; and the stored choice decides whether the next start of the program serves
// the socket.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/pages/settings_page/settings_page.h"
#include "app/pages/settings_page/state/settings_page_state.h"
#include "app/pages/settings_page/view/settings_page_keys.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/control/app_cli_control_backend.h"
#include "app/services/control/cli_control_server.h"
#include "app/services/control/cli_control_settings.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/log/capture.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/win/pipe/linux_pipe_port.h"
#include "windows/host/control_pipe/cli_pipe_server.h"

namespace korvel::testing {
namespace {

namespace ui = toolkit::ui;
using namespace std::chrono_literals;
constexpr auto kLimit = 20s;  // real time; only reached when something is broken

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The runner's side of one program start: the pipe server on the socket path and its end of
// the control channel.
struct RunnerSide {
  RunnerSide(const std::filesystem::path& socketPath, toolkit::async::Executor& ui) {
    port = platform::win::makeLinuxPipePort(socketPath);
    pipeServer = std::make_unique<runner::CliPipeServer>(*port, ui);
    std::tie(runnerEnd, appEnd) = toolkit::channels::BinaryMessenger::linkedPair(ui);
    pipeServer->RegisterChannel(*runnerEnd);
  }
  ~RunnerSide() { pipeServer->Shutdown(); }

  std::unique_ptr<platform::win::PipePort> port;
  std::unique_ptr<runner::CliPipeServer> pipeServer;
  std::unique_ptr<toolkit::channels::BinaryMessenger> runnerEnd;
  std::unique_ptr<toolkit::channels::BinaryMessenger> appEnd;
};

app::CliControlServer::Config serverConfig(toolkit::channels::BinaryMessenger* messenger,
                                           toolkit::async::Executor* executor) {
  app::AppCliControlSources sources;
  sources.signedIn = [] { return false; };
  sources.cachedServices = [] { return toolkit::async::makeReadyFuture(std::optional<app::CachedActiveServices>()); };
  return {.messenger = messenger,
          .makeBackend = [sources, executor] { return std::make_shared<app::AppCliControlBackend>(sources, executor); }};
}

class SettingsCliSwitchEndToEnd : public ::testing::Test {
 protected:
  SettingsCliSwitchEndToEnd() {
    char pattern[] = "/tmp/korvel-settings-cli-XXXXXX";
    if (const char* dir = ::mkdtemp(pattern)) folder = dir;
    socketPath = folder / "run" / "KorvelVPN.sock";
    app::Preferences::setStorage(nullptr);
    app::MyAPI::reset();
    // The page's calls to the backend go to a scripted one on the tester's clock that has
    // nothing for them.
    app::ApiEndpoint::setContext(app::testing::fakeEndpointContext(tester.executor(), api));
    api->setHandler([](const toolkit::http::FakeRequest& r) {
      if (r.url.ends_with("/health")) return toolkit::http::FakeReply::json(200, {{"status", "success"}});
      return toolkit::http::FakeReply::json(503, json::Json::object());
    });
    runnerSide = std::make_unique<RunnerSide>(socketPath, tester.executor());
    app::CliControlServer::instance().configure(serverConfig(runnerSide->appEnd.get(), &tester.executor()));
  }
  ~SettingsCliSwitchEndToEnd() override {
    tester.pumpWidget(ui::SizedBox::create({}));
    auto stopped = app::CliControlServer::instance().stop();
    tester.executor().pumpUntil([&] { return stopped.isReady(); }, kLimit);
    app::CliControlServer::instance().configure({});
    runnerSide.reset();
    tester.idle();
    app::MyAPI::reset();
    app::ApiEndpoint::setContext({});
    app::Preferences::setStorage(nullptr);
    std::filesystem::remove_all(folder);
  }

  bool pumpUntil(const std::function<bool()>& done) {
    return tester.executor().pumpUntil(
        [&] {
          tester.pump();
          return done();
        },
        kLimit);
  }
  void openPage() {
    tester.pumpWidget(app::widget_testing::app(
        app::SettingsPage::create({}),
        app::widget_testing::texts({{"cli_control_failed", "The control socket could not be opened"}})));
    ASSERT_TRUE(pumpUntil([&] { return page()._cliControlEnabled.has_value(); }));
  }
  app::detail::SettingsPageState& page() {
    return tester.state<app::detail::SettingsPageState>(ui::find::byType<app::SettingsPage>());
  }
  void toggle() { tester.tap(ui::find::byKey(key(app::settings_page_keys::kCliControlToggle))); }
  bool socketThere() const { return std::filesystem::is_socket(socketPath); }
  std::optional<bool> stored() {
    auto read = app::CliControlSettings::isEnabled();
    if (!pumpUntil([&] { return read.isReady(); })) return std::nullopt;
    return read.value();
  }
  // A new start of the program on the stored preferences: a new pipe server and a new
  // control server, started as the app's start-up does. Whether it serves the socket.
  bool restartServes() {
    tester.pumpWidget(ui::SizedBox::create({}));
    auto stopped = app::CliControlServer::instance().stop();
    EXPECT_TRUE(pumpUntil([&] { return stopped.isReady(); }));
    // The app's end of the channel goes before the runner's messengers do.
    app::CliControlServer::instance().configure({});
    runnerSide.reset();
    EXPECT_FALSE(socketThere()) << "the program is gone, and its socket with it";
    runnerSide = std::make_unique<RunnerSide>(socketPath, tester.executor());
    app::CliControlServer::instance().configure(serverConfig(runnerSide->appEnd.get(), &tester.executor()));
    auto started = app::CliControlServer::instance().startIfEnabled();
    EXPECT_TRUE(pumpUntil([&] { return started.isReady(); }));
    EXPECT_FALSE(started.hasError()) << toolkit::async::describe(started.error());
    return socketThere();
  }

  log::ScopedLogCapture logs;
  std::filesystem::path folder;
  std::filesystem::path socketPath;
  // Outlives the work the tester's loop drops at its end.
  app::testing::ScopedConnectionState controller;
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {420, 2400}}};
  toolkit::async::Executor::Scope scope{tester.executor()};
  std::shared_ptr<toolkit::http::FakeHttpAdapter> api = toolkit::http::FakeHttpAdapter::create(tester.executor());
  std::unique_ptr<RunnerSide> runnerSide;
};

TEST_F(SettingsCliSwitchEndToEnd, TheSwitchMakesAndRemovesTheSocketAndTheNextStartFollowsIt) {
  openPage();
  EXPECT_EQ(page()._cliControlEnabled, std::optional<bool>(false));
  EXPECT_FALSE(socketThere());

  toggle();
  ASSERT_TRUE(pumpUntil([&] { return page()._cliControlEnabled == true; })) << ::testing::PrintToString(logs.formatted());
  EXPECT_TRUE(socketThere());
  EXPECT_EQ(stored(), std::optional<bool>(true));

  EXPECT_TRUE(restartServes()) << "switched on, the next start serves the socket";
  openPage();
  EXPECT_EQ(page()._cliControlEnabled, std::optional<bool>(true)) << "the page reads the running server";

  toggle();
  ASSERT_TRUE(pumpUntil([&] { return page()._cliControlEnabled == false; }));
  EXPECT_FALSE(socketThere()) << "off: the socket is removed at once";
  EXPECT_EQ(stored(), std::optional<bool>(false));

  EXPECT_FALSE(restartServes()) << "switched off, the socket stays absent after a restart";
  openPage();
  EXPECT_EQ(page()._cliControlEnabled, std::optional<bool>(false));
}

TEST_F(SettingsCliSwitchEndToEnd, APipeTheRunnerCannotOpenLeavesTheSwitchOffAndStoresNothing) {
  // Another window of the program already serves the socket path.
  std::unique_ptr<platform::win::PipePort> otherPort = platform::win::makeLinuxPipePort(socketPath);
  runner::CliPipeServer other(*otherPort, tester.executor());
  std::string failure;
  ASSERT_TRUE(other.Start(failure)) << failure;

  openPage();
  toggle();
  ASSERT_TRUE(pumpUntil([&] { return page()._errorText.has_value(); }));
  EXPECT_EQ(page()._errorText, std::optional<std::string>("The control socket could not be opened"));
  EXPECT_EQ(page()._cliControlEnabled, std::optional<bool>(false));
  EXPECT_FALSE(app::CliControlServer::instance().started());
  EXPECT_EQ(stored(), std::optional<bool>(false));
  auto preferences = app::Preferences::getInstance();
  ASSERT_TRUE(pumpUntil([&] { return preferences.isReady(); }));
  EXPECT_FALSE(preferences.value()->containsKey(app::CliControlSettings::kPreferenceKey)) << "nothing stored";
  other.Shutdown();
}

}  // namespace
}  // namespace korvel::testing
