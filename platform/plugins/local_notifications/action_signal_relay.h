#pragma once

// ActionSignalRelay: the receiver of the desktop's "ActionInvoked" bus signal. Qt delivers a
// bus signal only to a declared slot, hence this small object; it hands the desktop's
// notification id and the action's key on.

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

namespace korvel::plugins {

class ActionSignalRelay final : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<void(uint desktopId, const QString& action)>;

  explicit ActionSignalRelay(Handler handler);

 public Q_SLOTS:
  void actionInvoked(uint desktopId, const QString& action);

 private:
  Handler _handler;
};

}  // namespace korvel::plugins
