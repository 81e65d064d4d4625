#pragma once

// AppUpdater: the updater's process-wide entry points for the callers that only start it,
// ask for a check or read its install and reconnect marks (the start-up steps, the tray's
// check item, the settings' update tile, the home screen). The updater itself is
// AppUpdateFlow (app_update_flow.h); these forward to AppUpdateFlow::instance().
//
// The reconnect mark: an install that stops the tunnel stores the wall time in
// "update_reconnect_after_ms"; the next launch consumes it and reconnects when it is recent.

#include "app/services/update/update_state.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

// What started an update check (manual: the settings page's update entry).
using UpdateTrigger = UpdateCheckOrigin;

class AppUpdater {
 public:
  static void start() { AppUpdateFlow::instance().start(); }

  // A user-visible check (checking, then an offer, up to date or an error) unless a
  // download or an install runs.
  static void check(UpdateTrigger trigger) { AppUpdateFlow::instance().check(trigger).ignore(); }

  // Bumped when an installer that had stopped the tunnel did not start, so that the home
  // screen reconnects.
  static toolkit::async::ValueNotifier<int>& reconnectRequests() { return AppUpdateFlow::instance().reconnectRequests(); }
  // An update is being installed (the automatic resume then leaves the tunnel alone).
  static bool installing() { return installingFlag() || AppUpdateFlow::instance().installing(); }
  // Set by tests that stand for an install in progress.
  static bool& installingFlag() {
    static bool installing = false;
    return installing;
  }
  static constexpr const char* kReconnectMarkKey = AppUpdateFlow::kReconnectMarkKey;
  static constexpr time::Duration kReconnectMarkLife = std::chrono::seconds(900);
  // Reads and removes the reconnect mark; true when it lies in the past by less than
  // kReconnectMarkLife. Absent, unreadable, older or dated in the future: false.
  static toolkit::async::Future<bool> consumeReconnectAfterUpdate();
};

}  // namespace korvel::app
