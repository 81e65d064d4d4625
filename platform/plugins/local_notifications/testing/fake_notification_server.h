#pragma once

// For tests that speak to the desktop's notification service: a notification server on a
// test's own bus (platform/plugins/common/testing/private_bus.h) that records what the app
// asked of it and acts as the user.
//
//   FakeNotificationServer server;
//   ASSERT_TRUE(server.start(*host));             // owns org.freedesktop.Notifications
//   ... the app notifies ...
//   server.invoke(server.calls.back().desktopId, "default");   // the user clicks it
//   server.close(server.calls.back().desktopId);              // the user dismisses it
//   QDBusPendingCall answered = server.activateAction("app.korvelvpn", "notification", text);
//       // a call on the program's org.freedesktop.Application object from the desktop's side

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusVirtualObject>

#include <set>
#include <vector>

#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusVariant>

#include "platform/plugins/local_notifications/freedesktop_notifications.h"
#include "platform/plugins/local_notifications/notification_app_action.h"

namespace korvel::plugins::testing {

class FakeNotificationServer final : public QDBusVirtualObject {
 public:
  struct Call {
    QString appName;
    uint replacesId = 0;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    // The id the server answered.
    uint desktopId = 0;
  };

  ~FakeNotificationServer() override { stop(); }

  // Registers the server on `bus` (which must outlive it or see stop() first).
  bool start(QDBusConnection& bus) {
    _bus = &bus;
    return bus.registerVirtualObject(kNotificationsPath, this, QDBusConnection::SingleNode) &&
           bus.registerService(kNotificationsService);
  }
  void stop() {
    if (_bus == nullptr) return;
    _bus->unregisterService(kNotificationsService);
    _bus->unregisterObject(kNotificationsPath);
    _bus = nullptr;
  }

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QList<QVariant> a = message.arguments();
    if (message.member() == "GetCapabilities") {
      ++capabilityCalls;
      if (refuseCapabilities) {
        connection.send(message.createErrorReply("org.freedesktop.Notifications.Error.Refused", "refused"));
      } else {
        connection.send(message.createReply(QVariant::fromValue(capabilities)));
      }
      return true;
    }
    if (message.member() == "CloseNotification") {
      const uint id = a.value(0).toUInt();
      closeCalls.push_back(id);
      close(id, 3);
      connection.send(message.createReply());
      return true;
    }
    if (message.member() != "Notify") return false;
    if (refuse) {
      connection.send(message.createErrorReply("org.freedesktop.Notifications.Error.Refused", "refused"));
      return true;
    }
    Call call{a.value(0).toString(), a.value(1).toUInt(), a.value(3).toString(), a.value(4).toString(),
              a.value(5).toStringList(), qdbus_cast<QVariantMap>(a.value(6)), 0};
    call.desktopId = call.replacesId != 0 ? call.replacesId : ++_next;
    open.insert(call.desktopId);
    calls.push_back(call);
    connection.send(message.createReply(QVariant::fromValue(call.desktopId)));
    return true;
  }

  // The user clicks the notification (action "default") or one of its other actions.
  void invoke(uint desktopId, const QString& action = QString::fromLatin1(kDefaultNotificationAction)) {
    if (_bus == nullptr) return;
    QDBusMessage signal =
        QDBusMessage::createSignal(kNotificationsPath, kNotificationsInterface, QStringLiteral("ActionInvoked"));
    signal << desktopId << action;
    _bus->send(signal);
  }
  // ActivateAction(action, [parameter], {}) on the org.freedesktop.Application object of
  // `busName`.
  QDBusPendingCall activateAction(const QString& busName, const QString& action, const QVariant& parameter) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        busName, QString::fromStdString(applicationObjectPath(busName.toStdString())),
        QString::fromLatin1(kApplicationInterface), QStringLiteral("ActivateAction"));
    QVariantList parameters;
    if (parameter.isValid()) parameters << QVariant::fromValue(QDBusVariant(parameter));
    message << action << QVariant::fromValue(parameters) << QVariantMap();
    return _bus->asyncCall(message, 20000);
  }

  // The notification goes away (reason 2: dismissed by the user, 3: closed by a call).
  void close(uint desktopId, uint reason = 2) {
    open.erase(desktopId);
    if (_bus == nullptr) return;
    QDBusMessage signal =
        QDBusMessage::createSignal(kNotificationsPath, kNotificationsInterface, QStringLiteral("NotificationClosed"));
    signal << desktopId << reason;
    _bus->send(signal);
  }

  std::vector<Call> calls;
  std::vector<uint> closeCalls;
  // Desktop ids shown and not closed.
  std::set<uint> open;
  // What GetCapabilities answers.
  QStringList capabilities{"actions", "body"};
  int capabilityCalls = 0;
  bool refuse = false;
  bool refuseCapabilities = false;

 private:
  QDBusConnection* _bus = nullptr;
  uint _next = 100;
};

}  // namespace korvel::plugins::testing
