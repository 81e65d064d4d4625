#include "app/services/tray/desktop_tray_services.h"

#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/local_stores/desktop_autostart.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/notifications/inbox/inbox_unread.h"
#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/notifications/settings/notification_settings_store.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/startup/atomic_prefs_store.h"
#include "app/services/update/app_updater.h"
#include "app/services/update/update_check.h"
#include "app/services/connection/vpn_desired_state.h"
#include "app/services/protocols/vpn_protocol_type.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;
using toolkit::async::makeReadyFuture;

namespace {

Task<> forgetThenDisconnect() {
  co_await VpnDesiredState::forget("tray_quit");
  co_await MyVPN::disconnect({.source = DisconnectSource::user});
}

}  // namespace

Future<void> DesktopTrayServices::defaultQuitDisconnect() { return forgetThenDisconnect(); }

DesktopTrayServices DesktopTrayServices::defaults() { return withDefaults({}); }

DesktopTrayServices DesktopTrayServices::withDefaults(DesktopTrayServices s) {
  if (!s.status) s.status = [] { return MyVPN::status(); };
  if (!s.killSwitchBlocked) s.killSwitchBlocked = [] { return MyVPN::isKillSwitchBlocked(); };
  if (!s.selectedProtocolName) {
    s.selectedProtocolName = [] { return std::string(displayName(MyVPN::state()._selectedProtocol)); };
  }
  if (!s.desiredTunnel) s.desiredTunnel = [] { return VpnDesiredState::wanted(); };
  if (!s.notificationSettings) s.notificationSettings = [] { return NotificationSettingsStore::load(); };
  if (!s.showNotification) {
    s.showNotification = [](std::string title, std::string text, int id) {
      return LocalNotifier::showNow(std::move(text), std::move(title), id);
    };
  }
  if (!s.inboxUnread) s.inboxUnread = [] { return currentInboxUnread(); };
  if (s.inboxChanges == nullptr) s.inboxChanges = &inboxUnreadListenable();
  if (!s.updateChecksSupported) s.updateChecksSupported = [] { return UpdateCheck::isSupported(); };
  if (!s.startManualUpdateCheck) s.startManualUpdateCheck = [] { AppUpdater::check(UpdateTrigger::menu); };
  if (!s.recordAction) {
    s.recordAction = [](std::string name, std::map<std::string, std::string> properties) {
      json::Json fields = json::Json::object();
      for (auto& [key, value] : properties) fields[key] = std::move(value);
      AppActionEvents::send(name, fields);
    };
  }
  if (!s.autostartEnabled) {
    s.autostartEnabled = []() -> Future<bool> {
      DesktopAutostart* autostart = DesktopAutostart::instance();
      return autostart != nullptr ? autostart->isEnabled() : makeReadyFuture(false);
    };
  }
  if (!s.applyAutostart) {
    s.applyAutostart = [](bool enabled) -> Future<void> {
      DesktopAutostart* autostart = DesktopAutostart::instance();
      if (autostart == nullptr) {
        return toolkit::async::makeFailedFuture<void>(std::make_exception_ptr(AutostartUnchangedException()));
      }
      return autostart->apply(enabled);
    };
  }
  if (!s.handOverDiagnostics) s.handOverDiagnostics = [] { return ClientDiagnostics::handOverBeforeExit(); };
  if (!s.flushPreferences) s.flushPreferences = [] { return AtomicPrefsStore::flushInstalled(); };
  return s;
}

}  // namespace korvel::app
