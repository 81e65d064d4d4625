#pragma once

// For tests that speak to a desktop that keeps notifications for applications: a server of
// org.gtk.Notifications on a test's own bus (platform/plugins/common/testing/private_bus.h)
// that records what the app asked of it and acts as the user, as such a desktop does.
//
//   FakeGtkNotificationServer server;
//   ASSERT_TRUE(server.start(*host));                 // owns org.gtk.Notifications
//   ... the app notifies ...
//   QDBusPendingCall pressed = server.press("app.korvelvpn", "41001");      // its body
//   QDBusPendingCall button = server.press("app.korvelvpn", "41001", 0);    // its first button
//
// A press is what the desktop does with it whether the app runs or not: an "app." action is
// called as ActivateAction(the name without "app.", [its target when it has one], {}) on the
// org.freedesktop.Application object of the bus name the app id names (the bus starts the
// program for it when nobody owns the name); a body without an action is Activate({}). The
// pressed notification goes away.

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/plugins/local_notifications/notification_app_action.h"

namespace korvel::plugins::testing {

class FakeGtkNotificationServer final : public QDBusVirtualObject {
 public:
  static constexpr const char* kService = "org.gtk.Notifications";
  static constexpr const char* kPath = "/org/gtk/Notifications";

  struct Button {
    QString label;
    QString action;
    QVariant target;
  };
  struct Notification {
    QString title;
    QString body;
    QString defaultAction;
    QVariant defaultTarget;
    std::vector<Button> buttons;
    // Every key the app sent.
    QStringList keys;
  };
  struct Added {
    QString appId;
    QString id;
    Notification notification;
  };

  ~FakeGtkNotificationServer() override { stop(); }

  bool start(QDBusConnection& bus) {
    _bus = &bus;
    return bus.registerVirtualObject(kPath, this, QDBusConnection::SingleNode) && bus.registerService(kService);
  }
  void stop() {
    if (_bus == nullptr) return;
    _bus->unregisterService(kService);
    _bus->unregisterObject(kPath);
    _bus = nullptr;
  }

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != QLatin1String(kService)) return false;
    const QList<QVariant> a = message.arguments();
    if (message.member() == QLatin1String("AddNotification") && message.signature() == QLatin1String("ssa{sv}")) {
      if (refuse) {
        connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("refused")));
        return true;
      }
      Added added{a.value(0).toString(), a.value(1).toString(), read(qdbus_cast<QVariantMap>(a.value(2)))};
      shown[{added.appId, added.id}] = added.notification;
      calls.push_back(std::move(added));
      connection.send(message.createReply());
      return true;
    }
    if (message.member() == QLatin1String("RemoveNotification") && message.signature() == QLatin1String("ss")) {
      removed.emplace_back(a.value(0).toString(), a.value(1).toString());
      shown.erase({a.value(0).toString(), a.value(1).toString()});
      connection.send(message.createReply());
      return true;
    }
    connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
    return true;
  }

  // The user presses the notification's body (no button) or its button at `button`.
  QDBusPendingCall press(const QString& appId, const QString& id, std::optional<int> button = std::nullopt) {
    const auto it = shown.find({appId, id});
    if (_bus == nullptr || it == shown.end()) return failed("no such notification");
    QString action = it->second.defaultAction;
    QVariant target = it->second.defaultTarget;
    if (button) {
      if (*button < 0 || static_cast<std::size_t>(*button) >= it->second.buttons.size()) {
        return failed("no such button");
      }
      action = it->second.buttons[static_cast<std::size_t>(*button)].action;
      target = it->second.buttons[static_cast<std::size_t>(*button)].target;
    }
    shown.erase(it);
    const QString path = QString::fromStdString(applicationObjectPath(appId.toStdString()));
    const QString interface = QString::fromLatin1(kApplicationInterface);
    if (action.isEmpty() && !button) {
      QDBusMessage activate = QDBusMessage::createMethodCall(appId, path, interface, QStringLiteral("Activate"));
      activate << QVariantMap();
      return _bus->asyncCall(activate, 20000);
    }
    if (!action.startsWith(QLatin1String("app."))) return failed("not an application action");
    QDBusMessage call = QDBusMessage::createMethodCall(appId, path, interface, QStringLiteral("ActivateAction"));
    QVariantList parameter;
    if (target.isValid()) parameter << QVariant::fromValue(QDBusVariant(target));
    call << action.mid(4) << QVariant::fromValue(parameter) << QVariantMap();
    return _bus->asyncCall(call, 20000);
  }

  std::vector<Added> calls;
  std::vector<std::pair<QString, QString>> removed;
  // What is on screen, by app id and notification id.
  std::map<std::pair<QString, QString>, Notification> shown;
  bool refuse = false;

 private:
  static QVariant unwrapped(const QVariant& value) {
    return value.userType() == qMetaTypeId<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
  }

  static Notification read(const QVariantMap& map) {
    Notification n;
    n.keys = map.keys();
    n.title = map.value("title").toString();
    n.body = map.value("body").toString();
    n.defaultAction = map.value("default-action").toString();
    if (map.contains("default-action-target")) n.defaultTarget = unwrapped(map.value("default-action-target"));
    if (map.contains("buttons")) {
      const QDBusArgument list = map.value("buttons").value<QDBusArgument>();
      list.beginArray();
      while (!list.atEnd()) {
        QVariantMap entry;
        list >> entry;
        Button b{entry.value("label").toString(), entry.value("action").toString(), QVariant()};
        if (entry.contains("target")) b.target = unwrapped(entry.value("target"));
        n.buttons.push_back(std::move(b));
      }
      list.endArray();
    }
    return n;
  }

  static QDBusPendingCall failed(const char* why) {
    return QDBusPendingCall::fromError(QDBusError(QDBusError::InvalidArgs, QString::fromLatin1(why)));
  }

  QDBusConnection* _bus = nullptr;
};

}  // namespace korvel::plugins::testing
