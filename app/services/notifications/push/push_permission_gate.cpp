#include "app/services/notifications/push/push_permission_gate.h"

#include <memory>

#include "app/services/notifications/push/push_registrar.h"
#include "app/services/notifications/settings/notification_settings_store.h"
#include "app/services/preferences/preferences.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kLogTag = "notifications";

std::string errorText() { return toolkit::async::messageOf(std::current_exception()); }

Task<bool> askedTask() {
  std::optional<bool> asked;
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    asked = prefs->getBool(PushPermissionGate::kAskedKey);
  } catch (...) {
    log::debug(kLogTag, "PushPermissionGate.wasAsked: " + errorText());
  }
  if (asked.value_or(false)) co_return true;
  Future<NotificationSettings> loading = NotificationSettingsStore::load();
  const NotificationSettings settings = co_await loading;
  co_return settings.permissionRequested();
}

Task<> markAskedTask() {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    Future<bool> writing = prefs->setBool(PushPermissionGate::kAskedKey, true);
    co_await writing;
  } catch (...) {
    log::debug(kLogTag, "PushPermissionGate.markAsked: " + errorText());
  }
}

}  // namespace

PushPermissionGate& PushPermissionGate::instance() {
  static auto* gate = new PushPermissionGate;  // never freed
  return *gate;
}

Future<bool> PushPermissionGate::wasAsked() { return askedTask(); }

Future<void> PushPermissionGate::markAsked() { return markAskedTask(); }

bool PushPermissionGate::mayAsk() { return PushRegistrar::supported(); }

Future<void> PushPermissionGate::onVpnConnected(bool fresh) {
  PushPermissionGate& gate = instance();
  if (gate._busy) return toolkit::async::makeReadyFuture();
  return vpnConnectedTask(fresh);
}

Task<void> PushPermissionGate::vpnConnectedTask(bool fresh) {
  (void)fresh;  // a fresh connection and a restored one are treated alike: nothing is asked
  PushPermissionGate& gate = instance();
  gate._busy = true;
  try {
    // False here: this platform has no push registration to ask for, so nothing follows.
    (void)mayAsk();
  } catch (...) {
    log::debug(kLogTag, "PushPermissionGate: " + errorText());
  }
  gate._busy = false;
  co_return;
}

}  // namespace korvel::app
