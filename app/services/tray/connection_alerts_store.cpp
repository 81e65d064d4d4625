#include "app/services/tray/connection_alerts_store.h"

namespace korvel::app {

namespace {

struct StoreState {
  ConnectionAlertsStore::Steps steps;
  TrayAlertSwitches memory;
};

StoreState& state() {
  static auto* s = new StoreState;  // never freed: futures may outlive static destruction
  return *s;
}

}  // namespace

void ConnectionAlertsStore::install(Steps steps) { state().steps = std::move(steps); }

void ConnectionAlertsStore::reset() {
  state().steps = {};
  state().memory = {};
}

toolkit::async::Future<TrayAlertSwitches> ConnectionAlertsStore::load() {
  if (state().steps.load) return state().steps.load();
  return toolkit::async::makeReadyFuture(state().memory);
}

toolkit::async::Future<bool> ConnectionAlertsStore::saveConnectionAlerts(bool connectionAlerts) {
  if (state().steps.saveConnectionAlerts) return state().steps.saveConnectionAlerts(connectionAlerts);
  state().memory.connectionAlerts = connectionAlerts;
  revision().raise();
  return toolkit::async::makeReadyFuture(true);
}

RevisionCounter& ConnectionAlertsStore::revision() {
  static auto* counter = new RevisionCounter;
  return *counter;
}

}  // namespace korvel::app
