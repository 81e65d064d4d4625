#pragma once

// DesktopAutostart: the app side of launch at login, over the runner's channel
// "app.korvelvpn/desktop_login" ("enabled"; "setEnabled" with {"enabled": bool}).
//
//   DesktopAutostart autostart(messenger);
//   bool on = co_await autostart.isEnabled();
//   co_await autostart.apply(true);   // fails with "Login startup did not change"
//
// Channel errors reach the caller unchanged (ChannelError, MethodNotImplemented, ...).

#include <memory>
#include <string>

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {

// The switch was asked for and the runner still reports the old state.
class AutostartUnchangedException : public toolkit::async::AppException {
 public:
  static constexpr const char* kMessage = "Login startup did not change";
  AutostartUnchangedException() : AppException("AutostartUnchangedException", kMessage) {}
};

class DesktopAutostart {
 public:
  static constexpr const char* kChannel = "app.korvelvpn/desktop_login";

  explicit DesktopAutostart(toolkit::channels::BinaryMessenger& messenger);

  // The process's switch on the app's messenger: the app's entry installs it (again for a
  // new messenger; null removes it) before the tray reads it; null until then.
  static void install(toolkit::channels::BinaryMessenger* messenger);
  static DesktopAutostart* instance();

  // True only when the runner answers the boolean true.
  toolkit::async::Future<bool> isEnabled() const;
  toolkit::async::Future<void> apply(bool enabled) const;

 private:
  static toolkit::async::Task<bool> isEnabledTask(const DesktopAutostart* self);
  static toolkit::async::Task<> applyTask(const DesktopAutostart* self, bool enabled);

  toolkit::channels::MethodChannel _channel;
};

}  // namespace korvel::app
