#pragma once

// TrayIcon: the icon in the system tray, its tooltip and context menu, and their events.
//
//   tray->setIcon(path); tray->setToolTip("KorvelVPN"); tray->setContextMenu(items);
//   tray->setListener([](const TrayEvent& e) { if (e.kind == TrayEventKind::menuItemClick) ...; });
//   tray->popUpContextMenu();
//   tray->destroy();                   // the icon goes; set an icon again to bring it back

#include <functional>
#include <string>
#include <vector>

#include "platform/toolkit/async/future.h"

namespace korvel::plugins {

struct TrayMenuItem {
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
  friend bool operator==(const TrayEvent&, const TrayEvent&) = default;
};

class TrayIcon {
 public:
  using Listener = std::function<void(const TrayEvent&)>;

  virtual ~TrayIcon() = default;

  virtual toolkit::async::Future<void> setIcon(std::string iconPath) = 0;
  virtual toolkit::async::Future<void> setToolTip(std::string toolTip) = 0;
  virtual toolkit::async::Future<void> setContextMenu(std::vector<TrayMenuItem> menu) = 0;
  virtual toolkit::async::Future<void> popUpContextMenu() = 0;
  virtual toolkit::async::Future<void> destroy() = 0;
  // Whether the desktop has a tray at all.
  virtual bool supported() const = 0;
  virtual void setListener(Listener listener) = 0;
};

}  // namespace korvel::plugins
