/*
 * Copies what Qt reports about the screens into plain ScreenInfo values and answers with them on
 * the executor. Both queries go through currentScreens(), so the list is taken at the moment of
 * the call and later screen changes don't alter a pending answer.
 */
#include "platform/plugins/screen/qt_screen_information.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/plugins/common/answer.h"

namespace korvel::plugins {

namespace {

ScreenRect toRect(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

ScreenInfo describe(const QScreen& screen, bool primary) {
  ScreenInfo info;
  info.name = screen.name().toStdString();
  info.geometry = toRect(screen.geometry());
  info.availableGeometry = toRect(screen.availableGeometry());
  info.devicePixelRatio = screen.devicePixelRatio();
  info.logicalDpi = screen.logicalDotsPerInch();
  info.primary = primary;
  return info;
}

}  // namespace

std::vector<ScreenInfo> QtScreenInformation::currentScreens() {
  std::vector<ScreenInfo> result;
  // Without an application object the result is an empty list, not an error.
  if (QGuiApplication::instance() == nullptr) return result;
  QScreen* primary = QGuiApplication::primaryScreen();
  // The primary goes in first and the loop skips it: screens A and B with B primary give B, A.
  if (primary != nullptr) result.push_back(describe(*primary, true));
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen != nullptr && screen != primary) result.push_back(describe(*screen, false));
  }
  return result;
}

toolkit::async::Future<std::vector<ScreenInfo>> QtScreenInformation::screens() {
  return answerWith(_executor, currentScreens());
}

toolkit::async::Future<std::optional<ScreenInfo>> QtScreenInformation::primaryScreen() {
  std::vector<ScreenInfo> all = currentScreens();
  std::optional<ScreenInfo> primary;
  // When Qt names no primary, the front screen is an ordinary one, hence the check of its flag.
  if (!all.empty() && all.front().primary) primary = all.front();
  return answerWith(_executor, std::move(primary));
}

}  // namespace korvel::plugins
