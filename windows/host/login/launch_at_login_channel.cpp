#include "windows/host/login/launch_at_login_channel.h"

#include "windows/errors/channel_error.h"
#include "windows/host/login/login_task.h"

namespace korvel::runner {

namespace channels = toolkit::channels;

LaunchAtLoginChannel::LaunchAtLoginChannel(platform::win::TaskSchedulerPort& scheduler,
                                           platform::win::IdentityPort& identity, platform::win::FilePort& files)
    : _scheduler(scheduler), _identity(identity), _files(files) {}

void LaunchAtLoginChannel::HandleMethodCall(channels::MethodCall call, channels::MethodResult result) {
  if (call.method == "supported") {
    result.success(true);
  } else if (call.method == "launchedAtLogin") {
    // Anywhere in the command line: a plain substring test.
    result.success(_identity.commandLine().find(kLoginTaskArgument) != std::string::npos);
  } else if (call.method == "enabled") {
    result.success(IsLoginTaskEnabled(_scheduler, _identity));
  } else if (call.method == "setEnabled") {
    HandleSetEnabled(call, result);
  } else {
    result.notImplemented();
  }
}

void LaunchAtLoginChannel::HandleSetEnabled(const channels::MethodCall& call, const channels::MethodResult& result) {
  const channels::EncodableMap* arguments = call.argumentMap();
  if (arguments == nullptr) {
    AnswerChannelError(result, channel_error::kExpectedMapArguments);
    return;
  }
  const channels::EncodableValue* enabled = arguments->find("enabled");
  if (enabled == nullptr) {
    AnswerChannelError(result, channel_error::kEnabledMissing);
    return;
  }
  const bool* enable = enabled->getIf<bool>();
  if (enable == nullptr) {
    AnswerChannelError(result, channel_error::kEnabledNotBool);
    return;
  }
  switch (SetLoginTaskEnabled(_scheduler, _identity, _files, *enable)) {
    case LoginTaskUpdate::done:
      result.success(true);
      return;
    case LoginTaskUpdate::unsafeExecutableLocation:
      AnswerChannelError(result, channel_error::kUnsafeExecutableLocation);
      return;
    case LoginTaskUpdate::failed:
      break;
  }
  AnswerChannelError(result, channel_error::kLoginTaskFailed);
}

}  // namespace korvel::runner
