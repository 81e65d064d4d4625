#pragma once

// DesktopTrayServices: what the tray asks of the rest of the app, one replaceable step each.
// The defaults reach the app's own services (MyVPN, VpnDesiredState, ClientDiagnostics,
// AtomicPrefsStore, DesktopAutostart, NotificationSettingsStore, LocalNotifier, the inbox's
// unread count, UpdateCheck and AppUpdater, AppActionEvents). The quit dialog and the test
// drive's lines have no default here: the app's wiring hands them in. Tests replace any of
// them.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/services/protocols/connection_status.h"
#include "app/services/notifications/settings/notification_settings.h"
#include "app/services/tray/tray_test_drive_lines.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"

namespace korvel::toolkit::ui {
class BuildContext;
}

namespace korvel::app {

// The quit dialog: title "tray_exit_title", text "tray_exit_body", the buttons "tray_keep"
// (only with a visible icon; answers false) and "tray_disconnect_quit" (answers true);
// none when dismissed.
struct TrayQuitDialog {
  std::string title;
  std::string body;
  std::optional<std::string> keepLabel;
  std::string quitLabel;
};

struct DesktopTrayServices {
  // Each step before the exit waits at most this long.
  static constexpr std::chrono::seconds kExitStepBound{2};
  static constexpr std::chrono::seconds kDisconnectBound{10};

  // The tunnel (each bounded by the tray).
  std::function<toolkit::async::Future<ConnectionStatus>()> status;
  std::function<toolkit::async::Future<bool>()> killSwitchBlocked;
  // The display name of the selected protocol.
  std::function<std::string()> selectedProtocolName;
  // The user still wants the tunnel (a desired service and protocol are remembered).
  std::function<bool()> desiredTunnel;

  // Notifications: the account's settings (the tray reads enabled and connection alerts)
  // and a local notification shown now.
  std::function<toolkit::async::Future<NotificationSettings>()> notificationSettings;
  std::function<toolkit::async::Future<void>(std::string title, std::string text, int id)> showNotification;

  // Inbox: the unread count and the source that fires when it may have changed.
  std::function<int()> inboxUnread;
  toolkit::async::ChangeNotifier* inboxChanges = nullptr;

  // Update checks.
  std::function<toolkit::async::Future<bool>()> updateChecksSupported;
  std::function<void()> startManualUpdateCheck;
  // A user action event ("update_menu_clicked" with its properties).
  std::function<void(std::string name, std::map<std::string, std::string> properties)> recordAction;

  // Launch at login.
  std::function<toolkit::async::Future<bool>()> autostartEnabled;
  std::function<toolkit::async::Future<void>(bool enabled)> applyAutostart;

  // Before the exit.
  std::function<toolkit::async::Future<void>()> handOverDiagnostics;
  std::function<toolkit::async::Future<void>()> flushPreferences;

  // The quit dialog over the home screen's context; unset: the quit is not asked (the app
  // stays).
  std::function<toolkit::async::Future<std::optional<bool>>(toolkit::ui::BuildContext& context, TrayQuitDialog dialog)>
      askQuit;

  // The test drive's tray lines, when its home hooks offer them; unset: the tray's own.
  std::function<std::optional<NopayTrayLines>()> nopayLines;

  // Every step the services give: the defaults described above.
  static DesktopTrayServices defaults();
  // Fills the empty steps of `services` with the defaults.
  static DesktopTrayServices withDefaults(DesktopTrayServices services);

  // Before quitting: forgets the desired tunnel with the reason "tray_quit", then stops the
  // tunnel with the user as the source.
  static toolkit::async::Future<void> defaultQuitDisconnect();
};

}  // namespace korvel::app
