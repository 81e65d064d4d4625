// The installer launch record and its hand-over to the runner's "launchInstaller" method
// (a fake runner's end of the channel, on virtual time).

#include <gtest/gtest.h>

#include "app/services/update/install/update_process_runner.h"
#include "app/services/update/install/windows_launch.h"
#include "app/utils/testing/app_loop_test.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using korvel::testing::fakes::Reply;
namespace channels = toolkit::channels;

// Spaces and both kinds of quote, which would change the meaning of a command line if the path
// were pasted into it.
const std::string kPath = "C:\\Users\\a b\\AppData\\Roaming\\KorvelVPN\\updates\\2.5.0-'x\"-KorvelVPN-Setup.exe";

TEST(WindowsLaunch, CarriesThePathOnlyInItsVariable) {
  const UpdateLaunch launch = windowsLaunch(kPath);
  EXPECT_EQ(launch.executable, "powershell.exe");
  EXPECT_EQ(launch.environment, (std::map<std::string, std::string>{{"KORVEL_UPDATE_SETUP", kPath}}));
  ASSERT_EQ(launch.arguments.size(), 6u);
  // PowerShell reads the variable as one finished value, so quotes in the path are not parsed as
  // part of the command. A failed start ends in exit code 1223.
  EXPECT_EQ(launch.arguments[5],
            "try { Start-Process -FilePath $env:KORVEL_UPDATE_SETUP -ArgumentList '/VERYSILENT /SUPPRESSMSGBOXES "
            "/NORESTART /CLOSEAPPLICATIONS /RESTARTAPPLICATIONS /SP- /LOG' -Verb RunAs -ErrorAction Stop; exit 0 } "
            "catch { exit 1223 }");
  for (const std::string& argument : launch.arguments) {
    EXPECT_EQ(argument.find("KorvelVPN-Setup.exe"), std::string::npos) << "no path inside a command text";
  }
}

// launcher keeps a pointer to the runner's messenger, so runner must be declared before it.
class ChannelRunnerTest : public testing::AppLoopTest {
 protected:
  toolkit::async::Executor::Scope scope{executor};
  korvel::testing::fakes::FakeRunner runner{executor};
  ChannelUpdateProcessRunner launcher{&runner.appMessenger()};
};

TEST_F(ChannelRunnerTest, HandsThePathAndTheSwitchesToTheRunnerAndAnswersItsCode) {
  // One reply for each of the three runs below, used in order.
  runner.vpn.script("launchInstaller", {Reply::value(std::int32_t{0}), Reply::value(std::int32_t{1223}),
                                        Reply::value(channels::EncodableValue())});
  EXPECT_EQ(await(launcher.run(windowsLaunch(kPath))), 0);
  EXPECT_EQ(await(launcher.run(windowsLaunch(kPath))), 1223);
  EXPECT_EQ(await(launcher.run(windowsLaunch(kPath))), 31) << "an empty answer is a general failure";
  const auto* call = runner.vpn.lastCall("launchInstaller");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->text("path"), kPath) << "unchanged, spaces and quotes included";
  EXPECT_EQ(call->text("args"), installerSwitches());

  runner.vpn.script("launchInstaller", {Reply::error("INVALID_ARGS", "path must be a non-empty string")});
  // settle hands back the finished future, so its error can be examined here.
  const toolkit::async::Future<int> refused = settle(launcher.run(windowsLaunch(kPath)));
  EXPECT_TRUE(refused.hasError()) << "a channel error is the caller's to handle";
  // This launch has no KORVEL_UPDATE_SETUP variable. It gets code 2, which the flow reports as
  // setup_missing.
  EXPECT_EQ(await(launcher.run(UpdateLaunch{.executable = "setup.exe"})), 2) << "nothing names an installer";
  // Three answered calls and the refused one make four; the launch without a path did not reach
  // the channel.
  EXPECT_EQ(runner.vpn.callCount("launchInstaller"), 4u);
}

}  // namespace
}  // namespace korvel::app
