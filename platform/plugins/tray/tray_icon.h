#pragma once

// TrayIcon: the icon in the system tray, its tooltip and context menu, and their events.
//
//   tray->setIcon(path); tray->setToolTip("KorvelVPN"); tray->setContextMenu(items);
//   tray->setListener([](const TrayEvent& e) { if (e.kind == TrayEventKind::menuItemClick) ...; });
//   tray->popUpContextMenu();
//   std::optional<TrayIconBounds> where = co_await tray->bounds();   // none: the shell shows no icon
//   tray->destroy();                   // the icon goes; set an icon again to bring it back
//
// Menu items carry a numeric id (unique within one menu) and a key; a click reports both.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/async/future.h"

namespace korvel::plugins {

struct TrayMenuItem {
  int id = 0;       // what a click reports, with the key; 0 for none
  std::string key;  // what a click reports
  std::string label;
  bool enabled = true;
  bool separator = false;
  std::vector<TrayMenuItem> submenu;
  friend bool operator==(const TrayMenuItem&, const TrayMenuItem&) = default;
};

enum class TrayEventKind { mouseDown, mouseUp, rightMouseDown, rightMouseUp, menuItemClick };

struct TrayEvent {
  TrayEventKind kind = TrayEventKind::mouseDown;
  std::string menuItemKey;  // for menuItemClick
  int menuItemId = 0;       // for menuItemClick
  friend bool operator==(const TrayEvent&, const TrayEvent&) = default;
};

// Where the shell shows the icon, in screen pixels.
struct TrayIconBounds {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const TrayIconBounds&, const TrayIconBounds&) = default;
};

class TrayIcon {
 public:
  using Listener = std::function<void(const TrayEvent&)>;

  virtual ~TrayIcon() = default;

  virtual toolkit::async::Future<void> setIcon(std::string iconPath) = 0;
  virtual toolkit::async::Future<void> setToolTip(std::string toolTip) = 0;
  virtual toolkit::async::Future<void> setContextMenu(std::vector<TrayMenuItem> menu) = 0;
  virtual toolkit::async::Future<void> popUpContextMenu() = 0;
  // The icon's place on screen; none while no icon shows (never set, destroyed, or the
  // shell dropped it).
  virtual toolkit::async::Future<std::optional<TrayIconBounds>> bounds() = 0;
  virtual toolkit::async::Future<void> destroy() = 0;
  // Whether the desktop has a tray at all.
  virtual bool supported() const = 0;
  virtual void setListener(Listener listener) = 0;
};

}  // namespace korvel::plugins
