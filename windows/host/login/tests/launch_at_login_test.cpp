#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <random>

#include "platform/win/files/file_port.h"
#include "platform/win/files/sim_file_system.h"
#include "platform/win/identity/sim_identity.h"
#include "platform/win/scheduler/sim_task_scheduler.h"
#include "windows/host/login/launch_at_login_channel.h"
#include "windows/host/login/login_task.h"
#include "windows/host/login/tests/channel_harness.h"

namespace korvel::runner {
namespace {

namespace win = platform::win;
namespace sim = platform::win::sim;
using toolkit::channels::EncodableList;
using toolkit::channels::EncodableMap;
using toolkit::channels::EncodableValue;

constexpr const char* kSid = "S-1-5-21-1004336348-1177238915-682003330-1001";
constexpr const char* kTaskName = "KorvelVPN-Desktop-S-1-5-21-1004336348-1177238915-682003330-1001";
constexpr const char* kExe = "C:\\Program Files\\KorvelVPN\\korvel_vpn.exe";

class LaunchAtLoginTest : public testing::RunnerChannelTest {
 protected:
  LaunchAtLoginTest() : RunnerChannelTest(kDesktopLoginChannel) {
    identity().setExecutablePath(kExe);
    identity().setUserSid(kSid);
    identity().setAccount(kSid, win::AccountName{"DESKTOP-KORVEL", "alice"});
    serve([this](toolkit::channels::MethodCall call, toolkit::channels::MethodResult result) {
      channel.HandleMethodCall(std::move(call), std::move(result));
    });
  }

  sim::SimIdentity& identity() { return host.facet<sim::SimIdentity>(); }
  sim::SimTaskScheduler& table() { return host.facet<sim::SimTaskScheduler>(); }
  sim::SimFileSystem& fs() { return host.facet<sim::SimFileSystem>(); }

  MethodOutcome setEnabled(EncodableValue value) { return call("setEnabled", EncodableMap{{"enabled", value}}); }
  bool enabled() {
    auto outcome = call("enabled");
    EXPECT_TRUE(outcome.isSuccess()) << outcome.debugString();
    return outcome.value() == EncodableValue(true);
  }

  // A task as another program or the user left it, running `path`.
  void putTask(const std::string& path, bool taskEnabled = true) {
    win::RegisteredTask task{"\\", kTaskName, {}, taskEnabled, taskEnabled ? win::TaskState::ready : win::TaskState::disabled};
    task.definition.actions.push_back(win::ExecAction{path, "--korvel-login"});
    table().put(task);
  }

  std::unique_ptr<win::TaskSchedulerPort> scheduler = win::makeSimTaskSchedulerPort(host);
  std::unique_ptr<win::IdentityPort> identityPort = win::makeSimIdentityPort(host);
  std::unique_ptr<win::FilePort> files = win::makeSimFilePort(host);
  LaunchAtLoginChannel channel{*scheduler, *identityPort, *files};
};

TEST_F(LaunchAtLoginTest, EnablingRegistersTheLogonTaskOfThisExecutable) {
  EXPECT_EQ(setEnabled(true), MethodOutcome::success(true));

  auto task = table().find("\\", kTaskName);
  ASSERT_TRUE(task.has_value());
  EXPECT_EQ(task->name, kTaskName);
  EXPECT_TRUE(task->enabled);
  win::TaskDefinition expected;
  expected.description = "KorvelVPN desktop login startup";
  expected.principalUser = "DESKTOP-KORVEL\\alice";
  expected.logonType = win::TaskLogonType::interactiveToken;
  expected.runLevel = win::TaskRunLevel::highestAvailable;
  expected.triggers = {win::LogonTrigger{"DESKTOP-KORVEL\\alice", ""}};
  expected.actions = {win::ExecAction{kExe, "--korvel-login"}};
  expected.disallowStartIfOnBatteries = false;
  expected.stopIfGoingOnBatteries = false;
  expected.executionTimeLimit = "PT0S";
  expected.multipleInstances = win::TaskInstancesPolicy::ignoreNew;
  EXPECT_EQ(task->definition, expected);
  EXPECT_TRUE(enabled());
}

TEST_F(LaunchAtLoginTest, EnablingTwiceLeavesOneTaskUpdatedInPlace) {
  EXPECT_EQ(setEnabled(true), MethodOutcome::success(true));
  EXPECT_EQ(setEnabled(true), MethodOutcome::success(true));
  EXPECT_EQ(table().tasks().size(), 1u);
  EXPECT_EQ(table().registrations(), 2);
}

TEST_F(LaunchAtLoginTest, FailedAccountLookupNamesTheSidAsTaskUser) {
  identity().setAccount(kSid, std::nullopt);
  EXPECT_EQ(setEnabled(true), MethodOutcome::success(true));
  auto task = table().find("\\", kTaskName);
  ASSERT_TRUE(task.has_value());
  EXPECT_EQ(task->definition.principalUser, kSid);
  ASSERT_EQ(task->definition.triggers.size(), 1u);
  EXPECT_EQ(task->definition.triggers[0].userId, kSid);
}

TEST_F(LaunchAtLoginTest, DisablingDeletesTheTaskAndSucceedsWithoutOne) {
  EXPECT_EQ(setEnabled(true), MethodOutcome::success(true));
  EXPECT_EQ(setEnabled(false), MethodOutcome::success(true));
  EXPECT_TRUE(table().tasks().empty());
  EXPECT_FALSE(enabled());
  EXPECT_EQ(setEnabled(false), MethodOutcome::success(true));
}

TEST_F(LaunchAtLoginTest, DisablingFailsOnlyForOtherErrorsThanAMissingTaskOrFolder) {
  table().failStep(sim::TaskStep::deleteTask, win::TaskCode::pathNotFound);
  EXPECT_EQ(setEnabled(false), MethodOutcome::success(true));
  table().failStep(sim::TaskStep::deleteTask, win::TaskCode::accessDenied);
  EXPECT_EQ(setEnabled(false),
            MethodOutcome::error("TASK_SCHEDULER_FAILED", "Could not update login startup task"));
}

TEST_F(LaunchAtLoginTest, TaskDisabledByTheUserCountsAsOffUntilEnabledAgain) {
  EXPECT_EQ(setEnabled(true), MethodOutcome::success(true));
  table().setEnabled("\\", kTaskName, false);
  EXPECT_FALSE(enabled());
  EXPECT_EQ(setEnabled(true), MethodOutcome::success(true));
  EXPECT_TRUE(enabled());
  EXPECT_EQ(table().tasks().size(), 1u);
}

TEST_F(LaunchAtLoginTest, EnabledCheckComparesTheActionPathWithoutQuotesAndCase) {
  struct Case {
    std::string actionPath;
    bool expected;
  };
  const std::vector<Case> cases = {
      {kExe, true},
      {"\"C:\\PROGRAM FILES\\korvelvpn\\KORVEL_VPN.EXE\"", true},
      {"\"C:\\Program Files\\KorvelVPN\\korvel_vpn.exe", false},
      {"C:\\Other\\korvel_vpn.exe", false},
      {"\"\"", false},
  };
  for (const auto& c : cases) {
    putTask(c.actionPath);
    EXPECT_EQ(enabled(), c.expected) << c.actionPath;
  }
}

TEST_F(LaunchAtLoginTest, EnablingReplacesTheTaskOfAnotherCopy) {
  putTask("C:\\Old\\korvel_vpn.exe");
  EXPECT_FALSE(enabled());
  EXPECT_EQ(setEnabled(true), MethodOutcome::success(true));
  EXPECT_TRUE(enabled());
  EXPECT_EQ(table().find("\\", kTaskName)->definition.actions[0].path, kExe);
}

TEST_F(LaunchAtLoginTest, EnabledIsFalseForADisabledTaskAndOnEveryFailure) {
  putTask(kExe, /*taskEnabled=*/false);
  EXPECT_FALSE(enabled());

  putTask(kExe);
  ASSERT_TRUE(enabled());
  for (auto step : {sim::TaskStep::connect, sim::TaskStep::openFolder, sim::TaskStep::getTask}) {
    table().failStep(step, win::TaskCode::failed);
    EXPECT_FALSE(enabled()) << static_cast<int>(step);
    table().clearFailures();
  }
  identity().setUserSid(std::nullopt);
  EXPECT_FALSE(enabled());
}

TEST_F(LaunchAtLoginTest, AFailingStepRegistersNothing) {
  for (auto step : {sim::TaskStep::connect, sim::TaskStep::openFolder, sim::TaskStep::newDefinition,
                    sim::TaskStep::createTrigger, sim::TaskStep::setTriggerUser, sim::TaskStep::createAction,
                    sim::TaskStep::setActionPath, sim::TaskStep::setActionArguments, sim::TaskStep::registerTask}) {
    table().failStep(step, win::TaskCode::failed);
    EXPECT_EQ(setEnabled(true), MethodOutcome::error("TASK_SCHEDULER_FAILED", "Could not update login startup task"))
        << static_cast<int>(step);
    EXPECT_TRUE(table().tasks().empty()) << static_cast<int>(step);
    table().clearFailures();
  }
}

TEST_F(LaunchAtLoginTest, SetEnabledChecksItsArgumentsInOrder) {
  struct Case {
    EncodableValue arguments;
    MethodOutcome expected;
  };
  const std::vector<Case> cases = {
      {EncodableValue(), MethodOutcome::error("INVALID_ARGS", "Expected map arguments")},
      {EncodableList{true}, MethodOutcome::error("INVALID_ARGS", "Expected map arguments")},
      {EncodableMap{}, MethodOutcome::error("MISSING_ARGS", "enabled is required")},
      {EncodableMap{{"Enabled", true}}, MethodOutcome::error("MISSING_ARGS", "enabled is required")},
      {EncodableMap{{"enabled", "true"}}, MethodOutcome::error("INVALID_ARGS", "enabled must be a bool")},
      {EncodableMap{{"enabled", 1}}, MethodOutcome::error("INVALID_ARGS", "enabled must be a bool")},
      {EncodableMap{{"enabled", EncodableValue()}}, MethodOutcome::error("INVALID_ARGS", "enabled must be a bool")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("setEnabled", c.arguments), c.expected) << c.arguments.debugString();
  }
  EXPECT_TRUE(table().tasks().empty());
}

TEST_F(LaunchAtLoginTest, IdentityFailureFailsSetEnabled) {
  identity().setExecutablePath(std::nullopt);
  EXPECT_EQ(setEnabled(true), MethodOutcome::error("TASK_SCHEDULER_FAILED", "Could not update login startup task"));
}

TEST_F(LaunchAtLoginTest, LaunchedAtLoginIsAPlainSubstringOfTheCommandLine) {
  struct Case {
    std::string commandLine;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"\"C:\\Program Files\\KorvelVPN\\korvel_vpn.exe\" --korvel-login", true},
      {"korvel_vpn.exe --link=x--korvel-loginx", true},
      {"korvel_vpn.exe --KORVEL-LOGIN", false},
      {"korvel_vpn.exe --korvel-logi", false},
      {"korvel_vpn.exe", false},
  };
  for (const auto& c : cases) {
    identity().setCommandLine(c.commandLine);
    EXPECT_EQ(call("launchedAtLogin"), MethodOutcome::success(c.expected)) << c.commandLine;
  }
}

TEST_F(LaunchAtLoginTest, SupportedAndUnknownMethods) {
  EXPECT_EQ(call("supported"), MethodOutcome::success(true));
  EXPECT_EQ(call("toggle"), MethodOutcome::notImplemented());
}

TEST_F(LaunchAtLoginTest, RefusesAnExecutableInAFolderNonAdministratorsCanChange) {
  identity().setExecutablePath("C:\\Users\\alice\\Downloads\\KorvelVPN\\korvel_vpn.exe");
  fs().setWritableByNonAdministrators("C:\\Users\\alice", true);
  auto outcome = setEnabled(true);
  EXPECT_TRUE(outcome.isError());
  EXPECT_EQ(outcome.errorCode(), "UNSAFE_EXECUTABLE_LOCATION");
  EXPECT_TRUE(table().tasks().empty());
  // Turning it off is never refused.
  EXPECT_EQ(setEnabled(false), MethodOutcome::success(true));
}

// The identity's own rules: task user forms, the path limit, missing parts.
TEST(LoginTaskIdentityTest, BuildsNameUserAndPath) {
  time::VirtualClock clock;
  sim::SimHost host(clock);
  auto& identity = host.facet<sim::SimIdentity>();
  auto port = win::makeSimIdentityPort(host);
  identity.setUserSid(kSid);
  identity.setExecutablePath(kExe);

  struct Case {
    std::optional<win::AccountName> account;
    std::string expectedUser;
  };
  const std::vector<Case> cases = {
      {win::AccountName{"DESKTOP-KORVEL", "alice"}, "DESKTOP-KORVEL\\alice"},
      {win::AccountName{"", "alice"}, "alice"},
      {win::AccountName{"DESKTOP-KORVEL", ""}, kSid},
      {std::nullopt, kSid},
      {win::AccountName{"D", std::string(256, 'a')}, kSid},
  };
  for (const auto& c : cases) {
    identity.setAccount(kSid, c.account);
    auto read = ReadLoginTaskIdentity(*port);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, (LoginTaskIdentity{kTaskName, c.expectedUser, kExe}));
  }

  identity.setExecutablePath("C:\\" + std::string(256, 'p'));  // 259 characters
  EXPECT_TRUE(ReadLoginTaskIdentity(*port).has_value());
  identity.setExecutablePath("C:\\" + std::string(257, 'p'));
  EXPECT_FALSE(ReadLoginTaskIdentity(*port).has_value());
  identity.setExecutablePath(kExe);
  identity.setUserSid(std::nullopt);
  EXPECT_FALSE(ReadLoginTaskIdentity(*port).has_value());
}

// The same refusal with the real file system: the executable's folder open to others.
TEST(LoginTaskLinuxFilesTest, RefusesAGroupOrWorldWritableFolder) {
  std::string base = (std::filesystem::temp_directory_path() / "korvel-login-XXXXXX").string();
  ASSERT_NE(::mkdtemp(base.data()), nullptr);
  const std::filesystem::path folder = std::filesystem::path(base) / "bin";
  std::filesystem::create_directory(folder);
  ::chmod(folder.c_str(), 0777);

  time::VirtualClock clock;
  sim::SimHost host(clock);
  host.facet<sim::SimIdentity>().setExecutablePath((folder / "korvel_vpn").string());
  auto identity = win::makeSimIdentityPort(host);
  auto scheduler = win::makeSimTaskSchedulerPort(host);
  auto files = win::makeLinuxFilePort();
  EXPECT_EQ(SetLoginTaskEnabled(*scheduler, *identity, *files, true), LoginTaskUpdate::unsafeExecutableLocation);
  EXPECT_TRUE(host.facet<sim::SimTaskScheduler>().tasks().empty());
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace korvel::runner
