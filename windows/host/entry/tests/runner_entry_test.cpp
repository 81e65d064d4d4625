#include "windows/host/entry/runner_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "lib/log/capture.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/win/instance/sim_instance.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/window/sim_window_system.h"
#include "platform/plugins/app_links/app_links.h"
#include "platform/toolkit/engine/engine.h"
#include "platform/toolkit/engine/plugin_registry.h"
#include "windows/host/entry/launch_arguments.h"
#include "windows/host/window/host_window.h"

namespace korvel::runner {
namespace {

namespace pw = platform::win;
using namespace std::chrono_literals;

// Counts the second start's searches and when each was made; can play a first instance
// that takes every request and answers none, each try then lasting its whole limit.
class CountingInstancePort final : public pw::InstancePort {
 public:
  CountingInstancePort(std::unique_ptr<pw::InstancePort> inner, time::VirtualClock& clock)
      : _inner(std::move(inner)), _clock(clock) {}

  pw::SessionMutex createSessionMutex(const std::string& name) override { return _inner->createSessionMutex(name); }
  std::optional<pw::InstanceWindow> findInstanceWindow(const std::string& c, const std::string& t,
                                                       time::Duration limit) override {
    tries.push_back(_clock.now());
    limits.push_back(limit);
    if (silent) {
      _clock.advance(limit);
      return std::nullopt;
    }
    return _inner->findInstanceWindow(c, t, limit);
  }
  bool restoreAndForeground(const pw::InstanceWindow& w, time::Duration limit) override {
    return _inner->restoreAndForeground(w, limit);
  }
  bool forwardLinks(const pw::InstanceWindow& w, const std::vector<std::string>& a, time::Duration limit) override {
    return _inner->forwardLinks(w, a, limit);
  }
  std::unique_ptr<pw::HandOverService> serveHandOver(pw::WindowSystem& ws, toolkit::async::Executor& ui,
                                                     pw::ForwardedLinksHandler h) override {
    return _inner->serveHandOver(ws, ui, std::move(h));
  }

  std::vector<time::MonoTime> tries;
  std::vector<time::Duration> limits;
  bool silent = false;

 private:
  std::unique_ptr<pw::InstancePort> _inner;
  time::VirtualClock& _clock;
};

// A running first instance as a second start meets it: the mutex held, a hand-over served,
// and (maybe later) its main window, minimised.
class RunningInstance {
 public:
  RunningInstance(pw::sim::SimHost& host, toolkit::async::VirtualExecutor& executor)
      : _port(pw::makeSimInstancePort(host)), windows(pw::makeSimWindowSystem(host, executor)) {
    mutex = _port->createSessionMutex(kSingleInstanceMutexName);
    service = _port->serveHandOver(*windows, executor, [this](std::vector<std::string> links) {
      for (auto& l : links) received.push_back(l);
    });
    windows->registerClass({kMainWindowClassName, [this](pw::WindowHandle h, const pw::WindowMessage& m) {
                              return windows->defaultProcedure(h, m);
                            }});
  }

  void createWindow() {
    window = windows->createWindow({kMainWindowClassName, kMainWindowTitle, kMainWindowStyle, {0, 0, 400, 720}});
    windows->showWindow(window, pw::ShowCommand::minimize);
  }

  std::unique_ptr<pw::InstancePort> _port;
  std::unique_ptr<pw::WindowSystem> windows;
  pw::SessionMutex mutex;
  std::unique_ptr<pw::HandOverService> service;
  pw::WindowHandle window = 0;
  std::vector<std::string> received;
};

class SecondStartTest : public ::testing::Test {
 protected:
  RunnerPorts secondStart(std::u16string commandLine) {
    auto ports = makeSimRunnerPorts(host, executor, std::move(commandLine));
    auto counting = std::make_unique<CountingInstancePort>(std::move(ports.instance), clock);
    tries = counting.get();
    ports.instance = std::move(counting);
    return ports;
  }

  std::vector<time::Duration> triesSinceStart(time::MonoTime start) const {
    std::vector<time::Duration> out;
    for (const auto t : tries->tries) out.push_back(t - start);
    return out;
  }

  time::VirtualClock clock;
  pw::sim::SimHost host{clock};
  toolkit::async::VirtualExecutor executor{clock};
  CountingInstancePort* tries = nullptr;
};

TEST_F(SecondStartTest, FindsTheRunningWindowRestoresItForwardsTheLinkAndAnswersZero) {
  RunningInstance first(host, executor);
  first.createWindow();
  auto ports = secondStart(u"korvel_vpn.exe --korvel-login korvelvpn://connect?service=7");
  EXPECT_EQ(RunRunner(ports, {}), 0);
  executor.runUntilIdle();

  EXPECT_EQ(tries->tries.size(), 1u);
  const auto state = first.windows->windowInfo(first.window);
  EXPECT_TRUE(state->visible);
  EXPECT_FALSE(state->minimized);
  EXPECT_EQ(first.windows->foreground(), first.window);
  EXPECT_EQ(first.received, (std::vector<std::string>{"korvelvpn://connect?service=7"}));
  // The second start made no window of its own and let its mutex handle go.
  EXPECT_EQ(first.windows->findWindow(kMainWindowClassName, kMainWindowTitle), first.window);
  EXPECT_TRUE(host.facet<pw::sim::SimNamedObjects>().exists(kSingleInstanceMutexName));
}

TEST_F(SecondStartTest, KeepsSearchingWhileTheFirstInstanceIsStillStarting) {
  RunningInstance first(host, executor);
  const auto start = clock.now();
  clock.scheduleAfter(3s + 50ms, [&] { first.createWindow(); });
  auto ports = secondStart(u"korvel_vpn.exe korvelvpn://late");
  EXPECT_EQ(RunRunner(ports, {}), 0);
  executor.runUntilIdle();

  // Tries at 0, 100, ..., 3100 ms: the window appeared between the last two.
  const auto made = triesSinceStart(start);
  ASSERT_EQ(made.size(), 32u);
  for (std::size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i], 100ms * static_cast<int>(i));
  EXPECT_EQ(first.received, (std::vector<std::string>{"korvelvpn://late"}));
}

TEST_F(SecondStartTest, GivesUpAfterFiftyTriesAHundredMillisecondsApart) {
  RunningInstance first(host, executor);
  const auto start = clock.now();
  clock.scheduleAfter(5s + 50ms, [&] { first.createWindow(); });  // too late
  auto ports = secondStart(u"korvel_vpn.exe korvelvpn://lost");
  EXPECT_EQ(RunRunner(ports, {}), 1);

  const auto made = triesSinceStart(start);
  ASSERT_EQ(made.size(), 50u);
  EXPECT_EQ(made.front(), 0ms);
  EXPECT_EQ(made.back(), 4900ms);
  EXPECT_EQ(clock.now() - start, 5000ms);
  executor.advance(1s);
  EXPECT_TRUE(first.received.empty());
  EXPECT_TRUE(host.facet<pw::sim::SimHandOver>().forwardings().empty());
  // Only the late first instance's window exists.
  EXPECT_EQ(first.windows->findWindow(kMainWindowClassName, kMainWindowTitle), first.window);
}

TEST_F(SecondStartTest, AFirstInstanceThatAnswersNothingEndsTheSearchAfterFiveSeconds) {
  RunningInstance first(host, executor);
  first.createWindow();  // it has its window, but it is stopped
  auto ports = secondStart(u"korvel_vpn.exe korvelvpn://stuck");
  tries->silent = true;
  const auto start = clock.now();
  EXPECT_EQ(RunRunner(ports, {}), 1);
  // The first try waits out the whole search time; nothing is left for a second.
  EXPECT_EQ(tries->limits, std::vector<time::Duration>{5000ms});
  EXPECT_EQ(clock.now() - start, 5100ms);
  EXPECT_TRUE(first.received.empty());
}

TEST_F(SecondStartTest, AMutexThatCannotBeCreatedEndsTheStartWithOne) {
  host.facet<pw::sim::SimNamedObjects>().failNextCreation();
  auto ports = secondStart(u"korvel_vpn.exe");
  EXPECT_EQ(RunRunner(ports, {}), 1);
  EXPECT_TRUE(tries->tries.empty());
  EXPECT_EQ(ports.windows->findWindow(kMainWindowClassName, kMainWindowTitle), 0u);
}

#ifdef KORVEL_FAKE_APP_PATH
TEST_F(SecondStartTest, AFirstInstanceRunsUntilTheSessionEndsTakesForwardedLinksAndAnswersZero) {
  log::ScopedLogCapture capture;
  auto ports = makeSimRunnerPorts(host, executor, u"korvel_vpn.exe");
  std::vector<std::string> links;
  HostWindow* window = nullptr;
  RunnerOptions options;
  options.dataFolder = std::filesystem::path(KORVEL_FAKE_APP_PATH).parent_path();
  options.onMainWindow = [&](HostWindow* created) {
    window = created;
    if (!created) return;
    created->engineController()->engine()->plugins().get<plugins::AppLinks>()->setLinkListener(
        [&](const std::string& link) { links.push_back(link); });
    // A later start on the same machine, then the end of the session.
    executor.postAfter(1s, [&] {
      auto later = makeSimRunnerPorts(host, executor, u"korvel_vpn.exe korvelvpn://second");
      const auto found = later.instance->findInstanceWindow(kMainWindowClassName, kMainWindowTitle, 1s);
      ASSERT_TRUE(found);
      later.instance->forwardLinks(*found, {"korvelvpn://second"}, 1s);
    });
    executor.postAfter(3s, [&] {
      pw::WindowMessage end;
      end.kind = pw::MessageKind::sessionEnd;
      end.wParam = 1;
      ports.windows->sendMessage(window->GetHandle(), end);
    });
  };
  EXPECT_EQ(RunRunner(ports, options), 0);
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(links, (std::vector<std::string>{"korvelvpn://second"}));
  std::vector<std::string> steps;
  for (const auto& line : capture.withTag("host")) {
    if (line.text.rfind("shutdown: ", 0) == 0 || line.text.rfind("release: ", 0) == 0) steps.push_back(line.text);
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"shutdown: control pipe server", "shutdown: installed programs",
                                             "shutdown: reconnect hold", "shutdown: vpn bridge", "shutdown: engine",
                                             "release: reconnect hold", "release: vpn bridge"}));
  // The mutex went with the run: the next start is a first instance again.
  EXPECT_FALSE(host.facet<pw::sim::SimNamedObjects>().exists(kSingleInstanceMutexName));
}
#endif

struct ArgumentsCase {
  const char* name;
  std::u16string commandLine;
  std::vector<std::string> arguments;
};

class ReadLaunchArgumentsTable : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(ReadLaunchArgumentsTable, DropsTheProgramAndConvertsEachArgument) {
  const auto port = pw::makeFixedCommandLinePort(GetParam().commandLine);
  EXPECT_EQ(ReadLaunchArguments(*port), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLaunchArgumentsTable,
    ::testing::Values(
        ArgumentsCase{"NoArguments", u"\"C:\\Program Files\\KorvelVPN\\korvel_vpn.exe\"", {}},
        ArgumentsCase{"LinkAndFlag", u"korvel_vpn.exe korvelvpn://x --korvel-login", {"korvelvpn://x", "--korvel-login"}},
        ArgumentsCase{"UnpairedSurrogateBecomesEmptyInPlace", u"k.exe a \xD800 b", {"a", "", "b"}},
        ArgumentsCase{"QuotedWithUnicode", u"k.exe \"caf\u00E9 \u20AC\"", {"caf\xC3\xA9 \xE2\x82\xAC"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadLaunchArgumentsTest, AnUnreadableCommandLineGivesNoArguments) {
  EXPECT_TRUE(ReadLaunchArguments(*pw::makeFixedCommandLinePort(std::nullopt)).empty());
}

}  // namespace
}  // namespace korvel::runner
