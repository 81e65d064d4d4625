#include "app/services/local_stores/desktop_autostart.h"

#include <gtest/gtest.h>

#include "app/services/local_stores/install_channel.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/channels/channel_exceptions.h"

namespace korvel::app {
namespace {

using toolkit::channels::EncodableValue;
using toolkit::channels::MethodCall;
using toolkit::channels::MethodChannel;
using toolkit::channels::MethodResult;

// The runner's end of the channel: a switch that may refuse to move.
class DesktopAutostartTest : public testing::AppLoopTest {
 protected:
  DesktopAutostartTest() {
    runnerChannel.setMethodCallHandler([this](MethodCall call, MethodResult result) {
      calls.push_back(call.method);
      if (call.method == "enabled") {
        result.success(replyToEnabled ? *replyToEnabled : EncodableValue(state));
      } else if (call.method == "setEnabled") {
        if (setError) {
          result.error(*setError, "Could not register the task");
          return;
        }
        const EncodableValue* wanted = call.argument("enabled");
        if (!wanted || !wanted->is<bool>()) {
          result.error("INVALID_ARGS", "enabled must be a bool");
          return;
        }
        if (!stuck) state = wanted->get<bool>();
        result.success();
      } else {
        result.notImplemented();
      }
    });
  }
  template <class T>
  std::exception_ptr failureOf(toolkit::async::Future<T> f) {
    f = settle(std::move(f));
    EXPECT_TRUE(f.hasError());
    f.ignore();
    return f.error();
  }

  std::pair<std::unique_ptr<toolkit::channels::BinaryMessenger>, std::unique_ptr<toolkit::channels::BinaryMessenger>>
      ends = toolkit::channels::BinaryMessenger::linkedPair(executor);
  MethodChannel runnerChannel{DesktopAutostart::kChannel, *ends.second};
  DesktopAutostart autostart{*ends.first};
  bool state = false;
  bool stuck = false;
  std::optional<EncodableValue> replyToEnabled;
  std::optional<std::string> setError;
  std::vector<std::string> calls;
};

TEST_F(DesktopAutostartTest, IsEnabledIsTrueOnlyForTheBooleanTrue) {
  const std::pair<EncodableValue, bool> replies[] = {
      {EncodableValue(true), true}, {EncodableValue(false), false}, {EncodableValue("true"), false},
      {EncodableValue(1), false}, {EncodableValue(), false}};
  for (const auto& [reply, enabled] : replies) {
    replyToEnabled = reply;
    EXPECT_EQ(await(autostart.isEnabled()), enabled);
  }
}

TEST_F(DesktopAutostartTest, ApplySetsTheSwitchAndReadsItBack) {
  settle(autostart.apply(true)).value();
  EXPECT_TRUE(state);
  EXPECT_EQ(calls, (std::vector<std::string>{"setEnabled", "enabled"}));
  settle(autostart.apply(false)).value();
  EXPECT_FALSE(state);
}

TEST_F(DesktopAutostartTest, ASwitchThatDidNotMoveFails) {
  stuck = true;
  std::exception_ptr error = failureOf(autostart.apply(true));
  EXPECT_EQ(toolkit::async::describe(error), "AutostartUnchangedException: Login startup did not change");
}

TEST_F(DesktopAutostartTest, ChannelErrorsReachTheCallerUnchanged) {
  setError = "TASK_SCHEDULER_FAILED";
  std::exception_ptr error = failureOf(autostart.apply(true));
  try {
    std::rethrow_exception(error);
  } catch (const toolkit::channels::ChannelError& e) {
    EXPECT_EQ(e.code(), "TASK_SCHEDULER_FAILED");
  } catch (...) {
    ADD_FAILURE() << toolkit::async::describe(error);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"setEnabled"}));

  runnerChannel.setMethodCallHandler({});
  EXPECT_TRUE(failureOf(autostart.isEnabled()));
}

TEST_F(DesktopAutostartTest, TheInstalledSwitchUsesTheGivenMessenger) {
  DesktopAutostart::install(ends.first.get());
  ASSERT_NE(DesktopAutostart::instance(), nullptr);
  state = true;
  EXPECT_TRUE(await(DesktopAutostart::instance()->isEnabled()));
  DesktopAutostart::install(nullptr);
  EXPECT_EQ(DesktopAutostart::instance(), nullptr);
}

TEST(InstallChannelServiceTest, IsAlwaysUnknownHere) {
  EXPECT_EQ(InstallChannelService::current(), InstallChannel::unknown);
  EXPECT_EQ(InstallChannelService::current(), InstallChannel::unknown);
  EXPECT_EQ(installChannelName(InstallChannel::developerId), "developerId");
  EXPECT_EQ(installChannelText(InstallChannel::unknown), "InstallChannel.unknown");
}

}  // namespace
}  // namespace korvel::app
