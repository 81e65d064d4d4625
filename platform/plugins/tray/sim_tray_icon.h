#pragma once

// SimTrayIcon: a tray in memory. It keeps what was set (icon, tooltip, menu, whether the
// icon shows) and lets tests act as the user (click the icon or a menu item) and as the
// shell (restart and drop the icon, or show no icons at all).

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
  toolkit::async::Future<std::optional<TrayIconBounds>> bounds() override;
  toolkit::async::Future<void> destroy() override;
  bool supported() const override { return _supported; }
  void setListener(Listener listener) override { _events.set(std::move(listener)); }

  // ---- state ----
  bool iconShown() const { return _iconPath.has_value(); }
  const std::optional<std::string>& iconPath() const { return _iconPath; }
  const std::string& toolTip() const { return _toolTip; }
  const std::vector<TrayMenuItem>& menu() const { return _menu; }
  int menuPopUps() const { return _menuPopUps; }
  int setIconCalls() const { return _setIconCalls; }
  int setContextMenuCalls() const { return _setContextMenuCalls; }
  // The enabled item with that key (also inside submenus), or null.
  const TrayMenuItem* findItem(const std::string& key) const;

  // ---- the shell ----
  // The shell restarts: the icon is gone from the screen until it is set again.
  void shellRestart() { _placed = false; }
  // A shell that accepts icons but never shows them (bounds stay none).
  void setShellShowsIcons(bool shows) { _shellShowsIcons = shows; }

  // ---- the user ----
  // Press and release on the icon (left or right button); nothing while no icon shows.
  void click(bool rightButton = false);
  // Picks a menu item (also inside submenus) by key, reporting its id too; false for an
  // unknown, disabled or separator item, or while no icon shows.
  bool clickMenuItem(const std::string& key);
  // Reports a click on an item id as is, without looking at the menu (a stale menu).
  void clickMenuItemId(int id);

 private:
  toolkit::async::Executor& _executor;
  bool _supported;
  EventListener<TrayEvent> _events;
  std::optional<std::string> _iconPath;
  std::string _toolTip;
  std::vector<TrayMenuItem> _menu;
  int _menuPopUps = 0;
  int _setIconCalls = 0;
  int _setContextMenuCalls = 0;
  bool _placed = false;
  bool _shellShowsIcons = true;
};

}  // namespace korvel::plugins
