#include "windows/vpn_bridge/tunnel_services/awg_service.h"

#include <gtest/gtest.h>

#include "platform/win/errors/win32_error.h"
#include "platform/win/errors/win32_error.h"
#include "windows/vpn_bridge/tunnel_services/tests/sim_services_fixture.h"

namespace korvel::runner::testing {
namespace {

using win::ServiceState;
using win::Win32Error;
using win::sim::ToolBehaviour;
using win::sim::ToolCallKind;
using S = win::sim::SimServiceManager;

constexpr auto kDenied = win::code(Win32Error::accessDenied);
constexpr char kAwgConfig[] = "C:\\ProgramData\\KorvelVPN\\AWG2\\KorvelVPN-AWG.conf";

class AwgServiceTest : public SimServicesTest {
 protected:
  // The uninstall takes the service down by this timeline once the tool is called.
  void uninstallPlays(std::vector<S::Step> timeline) {
    tools.onCall(ToolCallKind::awgUninstall,
                 [this, timeline](const win::sim::ToolCall&) { scm.play(kAwgServiceName, timeline); });
  }

  std::pair<bool, std::string> remove() {
    std::string message;
    const auto [removed, took] = onWorker([&] { return RemoveAwgService(awg, &message); });
    took_ = took;
    return {removed, message};
  }

  std::pair<bool, std::string> checkIdle() {
    std::string message;
    const auto [idle, took] = onWorker([&] { return CheckAwgServiceIdle(awg, &message); });
    took_ = took;
    return {idle, message};
  }

  time::Duration took_{};
};

TEST_F(AwgServiceTest, TheToolIsFoundOnlyAsAPlainFileInTheVpnFolder) {
  EXPECT_EQ(AwgExePath(*securedFiles, std::string(kVpnFolder)), kAwgExe);
  EXPECT_EQ(AwgExePath(*securedFiles, std::nullopt), "");
  EXPECT_EQ(AwgExePath(*securedFiles, std::string("C:\\Elsewhere")), "");
}

TEST_F(AwgServiceTest, AFolderOrAReparsePointInPlaceOfTheToolIsRefused) {
  for (const bool junction : {false, true}) {
    SCOPED_TRACE(junction ? "junction" : "folder");
    fs.remove(kAwgExe);
    junction ? fs.addJunction(kAwgExe) : fs.addFolder(kAwgExe);
    EXPECT_EQ(AwgExePath(*securedFiles, std::string(kVpnFolder)), "");
    scm.put(kAwgServiceName, ServiceState::stopped);
    EXPECT_EQ(remove(), std::make_pair(false, std::string("Bundled amneziawg.exe is missing or is a reparse point")));
    EXPECT_TRUE(tools.calls().empty());
  }
}

TEST_F(AwgServiceTest, AnUninstallRunsTheToolHiddenWithOnlyTheNullDevice) {
  scm.put(kAwgServiceName, ServiceState::running);
  uninstallPlays({S::becomes(0ms, ServiceState::stopPending), S::removed(600ms)});
  EXPECT_EQ(remove(), std::make_pair(true, std::string()));
  EXPECT_EQ(took_, 750ms);  // polls at 0, 250, 500, 750 ms after the tool returned
  const auto calls = tools.calls();
  ASSERT_EQ(calls.size(), 1u);
  const auto& launch = calls[0].launch;
  EXPECT_EQ(calls[0].kind, ToolCallKind::awgUninstall);
  EXPECT_EQ(launch.applicationName, u"C:\\Program Files\\KorvelVPN\\vpn\\amneziawg.exe");
  EXPECT_EQ(launch.commandLine, u"\"C:\\Program Files\\KorvelVPN\\vpn\\amneziawg.exe\" /uninstalltunnelservice KorvelVPN-AWG");
  EXPECT_TRUE(launch.hidden);
  EXPECT_EQ(launch.inheritedHandles, (std::vector<std::string>{"NUL read", "NUL write"}));
  EXPECT_EQ(launch.standardInput, "NUL read");
  EXPECT_EQ(launch.standardOutput, "NUL write");
  EXPECT_EQ(launch.standardError, "NUL write");
  EXPECT_FALSE(processes.launches()[0].job.has_value());
  EXPECT_TRUE(lines.empty());
}

struct RemovalCase {
  const char* name;
  ToolBehaviour tool;
  std::vector<S::Step> uninstall;  // what the tool's call does to the service
  bool removed;
  std::string message;
  std::vector<std::string> lines;
  time::Duration took;
};

class AwgRemovals : public AwgServiceTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(AwgRemovals, AnswerByWhatTheServiceDidAfterTheTool) {
  const auto& c = GetParam();
  scm.put(kAwgServiceName, ServiceState::running);
  tools.script(ToolCallKind::awgUninstall, c.tool);
  uninstallPlays(c.uninstall);
  EXPECT_EQ(remove(), std::make_pair(c.removed, c.message));
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(took_, c.took);
}

INSTANTIATE_TEST_SUITE_P(
    Golden, AwgRemovals,
    ::testing::Values(
        RemovalCase{"goneAtOnce", {}, {S::removed(0ms)}, true, "", {}, 0ms},
        RemovalCase{"exitTwoButGone",
                    {.exitCode = 2},
                    {S::removed(3s)},
                    true,
                    "",
                    {"WARNING: amneziawg uninstall returned 2, but the service is absent"},
                    3s},
        RemovalCase{"exitTwoAndStays",
                    {.exitCode = 2},
                    {},
                    false,
                    "amneziawg.exe /uninstalltunnelservice exited with code 2",
                    {},
                    15s},
        RemovalCase{"lingersStopPending",
                    {},
                    {S::becomes(0ms, ServiceState::stopPending)},
                    false,
                    "Service was not removed; final state is stop-pending",
                    {},
                    15s},
        RemovalCase{"hangsWhileTheServiceGoes",
                    {.runsFor = std::nullopt},
                    {S::removed(1s)},
                    true,
                    "",
                    {"WARNING: amneziawg uninstall invocation failed, but the service is absent: "
                     "amneziawg.exe timed out after 30000 ms"},
                    30s},
        RemovalCase{"hangsAndStays",
                    {.runsFor = std::nullopt},
                    {},
                    false,
                    "amneziawg.exe timed out after 30000 ms",
                    {},
                    45s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AwgServiceTest, AHangingToolIsEndedWithTheTimeOutCode) {
  scm.put(kAwgServiceName, ServiceState::running);
  tools.script(ToolCallKind::awgUninstall, {.runsFor = std::nullopt});
  remove();
  const auto record = processes.launches().at(0);
  EXPECT_TRUE(record.terminated);
  EXPECT_EQ(record.exitCode, 1460u);
}

TEST_F(AwgServiceTest, AToolInAFolderOthersCanChangeIsNotRun) {
  scm.put(kAwgServiceName, ServiceState::running);
  fs.setWritableByNonAdministrators(kVpnFolder, true);
  EXPECT_EQ(remove(), std::make_pair(false, "Cannot launch amneziawg.exe: " + platform::win::Win32ErrorText(kDenied)));
  EXPECT_TRUE(tools.calls().empty());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("ERROR: refusing to run ", 0), 0u) << lines[0];
}

TEST_F(AwgServiceTest, AToolThatCannotStartGivesItsLaunchError) {
  scm.put(kAwgServiceName, ServiceState::running);
  processes.failStart("amneziawg.exe", win::code(Win32Error::fileNotFound));
  EXPECT_EQ(remove(), std::make_pair(false, "Cannot launch amneziawg.exe: " +
                                                platform::win::Win32ErrorText(win::code(Win32Error::fileNotFound))));
  EXPECT_EQ(took_, 15s);
}

TEST_F(AwgServiceTest, ARemovalThatLosesSightOfTheServiceCannotVerifyIt) {
  scm.put(kAwgServiceName, ServiceState::running);
  tools.onCall(ToolCallKind::awgUninstall, [this](const win::sim::ToolCall&) { scm.failOpenManager(kDenied); });
  EXPECT_EQ(remove(), std::make_pair(false, "Cannot verify service removal: " + platform::win::Win32ErrorText(kDenied)));
  EXPECT_EQ(took_, 0ms);
}

TEST_F(AwgServiceTest, NoServiceMeansNothingToRemoveAndIdle) {
  EXPECT_EQ(remove(), std::make_pair(true, std::string()));
  EXPECT_EQ(checkIdle(), std::make_pair(true, std::string()));
  EXPECT_TRUE(tools.calls().empty());
}

TEST_F(AwgServiceTest, AManagerThatCannotBeAskedIsNeitherRemovedNorIdle) {
  scm.failOpenManager(kDenied);
  EXPECT_EQ(remove(), std::make_pair(false, "Cannot query AmneziaWGTunnel$KorvelVPN-AWG: " + platform::win::Win32ErrorText(kDenied)));
  EXPECT_EQ(checkIdle(), std::make_pair(false, "Cannot verify AWG service state: " + platform::win::Win32ErrorText(kDenied)));
  EXPECT_TRUE(tools.calls().empty());
}

TEST_F(AwgServiceTest, AnActiveServiceIsReportedByItsState) {
  for (const auto state : {ServiceState::running, ServiceState::startPending, ServiceState::paused}) {
    scm.put(kAwgServiceName, state);
    const auto [idle, message] = checkIdle();
    EXPECT_FALSE(idle);
    EXPECT_EQ(message, "AmneziaWGTunnel$KorvelVPN-AWG is still active (" + ServiceStateName(code(state)) +
                           "); call korvelDisconnect before starting another protocol");
  }
  EXPECT_TRUE(tools.calls().empty());
}

TEST_F(AwgServiceTest, AStoppedLeftoverIsRemovedWithItsConfiguration) {
  for (const auto state : {ServiceState::stopped, ServiceState::stopPending}) {
    SCOPED_TRACE(ServiceStateName(code(state)));
    putAwgConfig();
    scm.put(kAwgServiceName, state);
    uninstallPlays({S::removed(0ms)});
    EXPECT_EQ(checkIdle(), std::make_pair(true, std::string()));
    EXPECT_FALSE(fs.exists(kAwgConfig));
  }
  EXPECT_EQ(tools.calls().size(), 2u);
}

TEST_F(AwgServiceTest, ALeftoverThatCannotBeRemovedKeepsTheGuardClosed) {
  putAwgConfig();
  scm.put(kAwgServiceName, ServiceState::stopped);
  tools.script(ToolCallKind::awgUninstall, {.exitCode = 5});
  EXPECT_EQ(checkIdle(), std::make_pair(false, std::string("amneziawg.exe /uninstalltunnelservice exited with code 5")));
  EXPECT_TRUE(fs.exists(kAwgConfig));
}

}  // namespace
}  // namespace korvel::runner::testing
