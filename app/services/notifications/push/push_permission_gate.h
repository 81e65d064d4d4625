#pragma once

// PushPermissionGate: remembers that the user was asked for notification permission
// ("notifications.push_permission_asked.v1", device-wide, kept across runs), and the hook run
// when a tunnel is seen connected. Push registration is not supported on this platform, so
// the hook may never ask and no prompt is ever shown from it.
//
//   if (!co_await PushPermissionGate::wasAsked()) { co_await PushPermissionGate::markAsked(); ask(); }
//   PushPermissionGate::onVpnConnected(/*fresh=*/true).ignore();

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class PushPermissionGate {
 public:
  static constexpr const char* kAskedKey = "notifications.push_permission_asked.v1";

  // The single gate (creating it creates the local notifier too).
  static PushPermissionGate& instance();

  // True when the preference says so; otherwise (also when it cannot be read) whether the
  // current account's notification settings say the permission was requested.
  static toolkit::async::Future<bool> wasAsked();
  // Sets the preference; a failure is logged and otherwise ignored.
  static toolkit::async::Future<void> markAsked();
  // After a connection was made (fresh) or restored. A call while one runs returns at once.
  static toolkit::async::Future<void> onVpnConnected(bool fresh = false);

  bool busy() const { return _busy; }

 private:
  PushPermissionGate() = default;
  static toolkit::async::Task<void> vpnConnectedTask(bool fresh);
  // Whether the gate may ask for the permission: only where push registration is supported.
  static bool mayAsk();

  bool _busy = false;
};

}  // namespace korvel::app
