#pragma once

// ActionSignalRelay: the receiver of the desktop's "ActionInvoked" and "NotificationClosed"
// bus signals. Qt delivers a bus signal only to a declared slot, hence this small object; it
// hands the desktop's notification id and the action's key (or the close reason) on.

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

namespace korvel::plugins {

class ActionSignalRelay final : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<void(uint desktopId, const QString& action)>;
  using ClosedHandler = std::function<void(uint desktopId, uint reason)>;

  explicit ActionSignalRelay(Handler handler, ClosedHandler closed = {});

 public Q_SLOTS:
  void actionInvoked(uint desktopId, const QString& action);
  void notificationClosed(uint desktopId, uint reason);

 private:
  Handler _handler;
  ClosedHandler _closed;
};

}  // namespace korvel::plugins
