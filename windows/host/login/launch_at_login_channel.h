#pragma once

// The handler of "app.korvelvpn/desktop_login": "supported", "launchedAtLogin", "enabled"
// and "setEnabled" {"enabled": bool}. Runs on the UI thread and answers at once.
//
// "setEnabled" true for an executable in a folder that non-administrators can change is
// refused with "UNSAFE_EXECUTABLE_LOCATION" (see login_task.h).

#include "platform/toolkit/channels/method_call.h"
#include "platform/toolkit/channels/method_result.h"
#include "platform/win/files/file_port.h"
#include "platform/win/identity/identity_port.h"
#include "platform/win/scheduler/task_scheduler_port.h"

namespace korvel::runner {

inline constexpr const char* kDesktopLoginChannel = "app.korvelvpn/desktop_login";

class LaunchAtLoginChannel {
 public:
  // The ports must outlive the channel.
  LaunchAtLoginChannel(platform::win::TaskSchedulerPort& scheduler, platform::win::IdentityPort& identity,
                       platform::win::FilePort& files);

  void HandleMethodCall(toolkit::channels::MethodCall call, toolkit::channels::MethodResult result);

 private:
  void HandleSetEnabled(const toolkit::channels::MethodCall& call, const toolkit::channels::MethodResult& result);

  platform::win::TaskSchedulerPort& _scheduler;
  platform::win::IdentityPort& _identity;
  platform::win::FilePort& _files;
};

}  // namespace korvel::runner
