#include "platform/plugins/tray/sim_tray_icon.h"

#include "platform/plugins/common/answer.h"

namespace korvel::plugins {

namespace {

const TrayMenuItem* findByKey(const std::vector<TrayMenuItem>& items, const std::string& key) {
  for (const TrayMenuItem& item : items) {
    if (!item.separator && item.key == key) return &item;
    if (const TrayMenuItem* inner = findByKey(item.submenu, key)) return inner;
  }
  return nullptr;
}

}  // namespace

toolkit::async::Future<void> SimTrayIcon::setIcon(std::string iconPath) {
  _iconPath = std::move(iconPath);
  _placed = true;
  ++_setIconCalls;
  return answerWith(_executor);
}

toolkit::async::Future<void> SimTrayIcon::setToolTip(std::string toolTip) {
  _toolTip = std::move(toolTip);
  return answerWith(_executor);
}

toolkit::async::Future<void> SimTrayIcon::setContextMenu(std::vector<TrayMenuItem> menu) {
  _menu = std::move(menu);
  ++_setContextMenuCalls;
  return answerWith(_executor);
}

toolkit::async::Future<void> SimTrayIcon::popUpContextMenu() {
  if (_iconPath) ++_menuPopUps;
  return answerWith(_executor);
}

toolkit::async::Future<std::optional<TrayIconBounds>> SimTrayIcon::bounds() {
  std::optional<TrayIconBounds> where;
  if (_iconPath && _placed && _shellShowsIcons) where = TrayIconBounds{.x = 1880, .y = 1050, .width = 24, .height = 24};
  return answerWith(_executor, where);
}

toolkit::async::Future<void> SimTrayIcon::destroy() {
  _iconPath.reset();
  _placed = false;
  return answerWith(_executor);
}

const TrayMenuItem* SimTrayIcon::findItem(const std::string& key) const { return findByKey(_menu, key); }

void SimTrayIcon::click(bool rightButton) {
  if (!_iconPath) return;
  _events.publish({rightButton ? TrayEventKind::rightMouseDown : TrayEventKind::mouseDown, {}, 0});
  _events.publish({rightButton ? TrayEventKind::rightMouseUp : TrayEventKind::mouseUp, {}, 0});
}

bool SimTrayIcon::clickMenuItem(const std::string& key) {
  if (!_iconPath) return false;
  const TrayMenuItem* item = findByKey(_menu, key);
  if (item == nullptr || !item->enabled) return false;
  _events.publish({TrayEventKind::menuItemClick, key, item->id});
  return true;
}

void SimTrayIcon::clickMenuItemId(int id) { _events.publish({TrayEventKind::menuItemClick, {}, id}); }

}  // namespace korvel::plugins
