#pragma once

// ConnectionAlertsStore: the account's notification switches as the tray and its settings
// page read and change them (notifications enabled, connection alerts). The notification
// settings store installs its own steps; until it does, the switches live in memory with
// the store's defaults (both on).
//
//   TrayAlertSwitches s = co_await ConnectionAlertsStore::load();
//   bool ok = co_await ConnectionAlertsStore::saveConnectionAlerts(false);   // not sent to the server
//   ConnectionAlertsStore::revision().addListener(reload);                  // raised by every save

#include <functional>

#include "app/services/tray/desktop_tray_services.h"
#include "app/utils/revision_counter.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class ConnectionAlertsStore {
 public:
  struct Steps {
    std::function<toolkit::async::Future<TrayAlertSwitches>()> load;
    // Loads afresh, changes connection alerts, saves without pushing; answers success and
    // raises the revision on success.
    std::function<toolkit::async::Future<bool>(bool connectionAlerts)> saveConnectionAlerts;
  };

  // Empty steps put back the in-memory ones.
  static void install(Steps steps);
  static toolkit::async::Future<TrayAlertSwitches> load();
  static toolkit::async::Future<bool> saveConnectionAlerts(bool connectionAlerts);
  static RevisionCounter& revision();
  // Back to the in-memory defaults (tests).
  static void reset();
};

}  // namespace korvel::app
