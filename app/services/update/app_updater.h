#pragma once

// AppUpdater: update checks. Until the updater exists, start() only marks it started and no
// check is scheduled; a check the user asks for (the tray's menu) has nothing to check with
// and does nothing.
//
// The reconnect mark: an installer run that stops the tunnel stores the wall time in
// "update_reconnect_after_ms"; the next launch consumes it and reconnects when it is recent.

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

// What started an update check (manual: the settings page's update entry).
enum class UpdateTrigger { schedule, menu, manual };

class AppUpdater {
 public:
  static void start() { flag() = true; }
  static bool started() { return flag(); }

  // A user-visible check (checking, then an offer, up to date or an error) unless a
  // download or an install runs.
  static void check(UpdateTrigger trigger) { (void)trigger; }

  // Bumped when an installer that had stopped the tunnel did not start, so that the home
  // screen reconnects (the updater's installs come with the updater).
  static toolkit::async::ValueNotifier<int>& reconnectRequests() {
    static toolkit::async::ValueNotifier<int> requests{0};
    return requests;
  }
  // An update is being installed (the automatic resume then leaves the tunnel alone); never
  // yet, as nothing installs.
  static bool installing() { return installingFlag(); }
  static bool& installingFlag() {
    static bool installing = false;
    return installing;
  }
  static constexpr const char* kReconnectMarkKey = "update_reconnect_after_ms";
  static constexpr time::Duration kReconnectMarkLife = std::chrono::seconds(900);
  // Reads and removes the reconnect mark; true when it lies in the past by less than
  // kReconnectMarkLife. Absent, unreadable, older or dated in the future: false.
  static toolkit::async::Future<bool> consumeReconnectAfterUpdate();

 private:
  static bool& flag() {
    static bool started = false;
    return started;
  }
};

}  // namespace korvel::app
