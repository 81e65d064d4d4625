#include "platform/toolkit/ui/backend/system_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace korvel::toolkit::ui {

namespace {

QClipboard* systemClipboard() {
  // Without a GUI application there is no system clipboard.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  return QGuiApplication::clipboard();
}

}  // namespace

void SystemClipboard::setText(std::string text) { (void)trySetText(std::move(text)); }

bool SystemClipboard::trySetText(std::string text) {
  QClipboard* clipboard = systemClipboard();
  if (clipboard == nullptr) return false;
  const QString wanted = QString::fromStdString(text);
  clipboard->setText(wanted);
  return clipboard->text() == wanted;
}

std::optional<std::string> SystemClipboard::text() const {
  QClipboard* clipboard = systemClipboard();
  if (clipboard == nullptr) return std::nullopt;
  const QString held = clipboard->text();
  if (held.isNull()) return std::nullopt;
  return held.toStdString();
}

}  // namespace korvel::toolkit::ui
