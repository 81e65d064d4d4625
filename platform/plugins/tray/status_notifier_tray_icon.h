#pragma once

// The desktop's tray on Linux: a status-notifier item on the D-Bus session bus, with its
// menu exported over the D-Bus menu interface. The item registers with the
// status-notifier watcher (the desktop's tray host service); a click on the item, the
// host's request for the menu and a picked menu item come back as TrayEvents.
//
//   std::shared_ptr<TrayIcon> tray = connectStatusNotifierTray(executor);   // null: no watcher
//   if (!tray) tray = std::make_shared<SimTrayIcon>(executor);
//
// Status-notifier items have no place on screen that the app can read: bounds() answers a
// nominal rectangle while the watcher lists the item, and none otherwise (not registered,
// destroyed, or a restarted watcher that does not know it yet). The host draws the menu
// itself, so popUpContextMenu() does nothing. Needs a Qt event loop on the executor's
// thread (the production QtExecutor).

#include <memory>
#include <string>

#include "platform/plugins/tray/tray_icon.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::plugins {

struct StatusNotifierSettings {
  // The bus to use; empty: the session bus.
  std::string busAddress;
  // The item's id and title, as the host may show them.
  std::string id = "korvelvpn";
  std::string title = "KorvelVPN";
};

inline constexpr const char* kStatusNotifierWatcherService = "org.kde.StatusNotifierWatcher";
inline constexpr const char* kStatusNotifierWatcherPath = "/StatusNotifierWatcher";
inline constexpr const char* kStatusNotifierItemPath = "/StatusNotifierItem";
inline constexpr const char* kStatusNotifierMenuPath = "/MenuBar";

// A tray icon over the bus's status-notifier watcher; null when there is no Qt application
// or bus, or no watcher runs on the bus.
std::shared_ptr<TrayIcon> connectStatusNotifierTray(toolkit::async::Executor& executor,
                                                    StatusNotifierSettings settings = {});

}  // namespace korvel::plugins
