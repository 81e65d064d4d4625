#include "platform/plugins/tray/sim_tray_icon.h"

#include "platform/plugins/common/answer.h"

namespace korvel::plugins {

namespace {

const TrayMenuItem* findItem(const std::vector<TrayMenuItem>& items, const std::string& key) {
  for (const TrayMenuItem& item : items) {
    if (!item.separator && item.key == key) return &item;
    if (const TrayMenuItem* inner = findItem(item.submenu, key)) return inner;
  }
  return nullptr;
}

}  // namespace

toolkit::async::Future<void> SimTrayIcon::setIcon(std::string iconPath) {
  _iconPath = std::move(iconPath);
  return answerWith(_executor);
}

toolkit::async::Future<void> SimTrayIcon::setToolTip(std::string toolTip) {
  _toolTip = std::move(toolTip);
  return answerWith(_executor);
}

toolkit::async::Future<void> SimTrayIcon::setContextMenu(std::vector<TrayMenuItem> menu) {
  _menu = std::move(menu);
  return answerWith(_executor);
}

toolkit::async::Future<void> SimTrayIcon::popUpContextMenu() {
  if (_iconPath) ++_menuPopUps;
  return answerWith(_executor);
}

toolkit::async::Future<void> SimTrayIcon::destroy() {
  _iconPath.reset();
  return answerWith(_executor);
}

void SimTrayIcon::click(bool rightButton) {
  if (!_iconPath) return;
  _events.publish({rightButton ? TrayEventKind::rightMouseDown : TrayEventKind::mouseDown, {}});
  _events.publish({rightButton ? TrayEventKind::rightMouseUp : TrayEventKind::mouseUp, {}});
}

bool SimTrayIcon::clickMenuItem(const std::string& key) {
  if (!_iconPath) return false;
  const TrayMenuItem* item = findItem(_menu, key);
  if (item == nullptr || !item->enabled) return false;
  _events.publish({TrayEventKind::menuItemClick, key});
  return true;
}

}  // namespace korvel::plugins
