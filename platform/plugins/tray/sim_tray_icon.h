#pragma once

// SimTrayIcon: a tray in memory. It keeps what was set (icon, tooltip, menu, whether the
// icon shows) and lets tests act as the user: click the icon or a menu item.

#include <optional>
#include <string>
#include <vector>

#include "platform/plugins/common/event_listener.h"
#include "platform/plugins/tray/tray_icon.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::plugins {

class SimTrayIcon final : public TrayIcon {
 public:
  explicit SimTrayIcon(toolkit::async::Executor& executor, bool supported = true)
      : _executor(executor), _supported(supported), _events(executor) {}

  toolkit::async::Future<void> setIcon(std::string iconPath) override;
  toolkit::async::Future<void> setToolTip(std::string toolTip) override;
  toolkit::async::Future<void> setContextMenu(std::vector<TrayMenuItem> menu) override;
  toolkit::async::Future<void> popUpContextMenu() override;
  toolkit::async::Future<void> destroy() override;
  bool supported() const override { return _supported; }
  void setListener(Listener listener) override { _events.set(std::move(listener)); }

  // ---- state ----
  bool iconShown() const { return _iconPath.has_value(); }
  const std::optional<std::string>& iconPath() const { return _iconPath; }
  const std::string& toolTip() const { return _toolTip; }
  const std::vector<TrayMenuItem>& menu() const { return _menu; }
  int menuPopUps() const { return _menuPopUps; }

  // ---- the user ----
  // Press and release on the icon (left or right button); nothing while no icon shows.
  void click(bool rightButton = false);
  // Picks a menu item (also inside submenus); false for an unknown, disabled or separator
  // item, or while no icon shows.
  bool clickMenuItem(const std::string& key);

 private:
  toolkit::async::Executor& _executor;
  bool _supported;
  EventListener<TrayEvent> _events;
  std::optional<std::string> _iconPath;
  std::string _toolTip;
  std::vector<TrayMenuItem> _menu;
  int _menuPopUps = 0;
};

}  // namespace korvel::plugins
