#include "platform/plugins/local_notifications/freedesktop_notifications.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>

#include <atomic>
#include <functional>
#include <map>
#include <stdexcept>

#include "platform/plugins/common/event_listener.h"
#include "platform/plugins/local_notifications/action_signal_relay.h"

namespace korvel::plugins {
namespace {

// What the app knows of the notifications it showed: the desktop's id of the one on screen
// under each app id, and for each such desktop id the app id and payload a tap reports.
struct Ledger {
  explicit Ledger(toolkit::async::Executor& executor) : taps(executor) {}

  struct Entry {
    int id = 0;
    std::string payload;
  };

  void remember(int id, uint desktopId, std::string payload) {
    if (auto old = desktopIds.find(id); old != desktopIds.end() && old->second != desktopId) entries.erase(old->second);
    desktopIds[id] = desktopId;
    entries[desktopId] = {id, std::move(payload)};
  }

  uint replaces(int id) const {
    const auto it = desktopIds.find(id);
    return it == desktopIds.end() ? 0u : it->second;
  }

  void invoked(uint desktopId) {
    const auto it = entries.find(desktopId);
    if (it == entries.end()) return;  // not ours, or replaced since
    taps.publish({it->second.payload, it->second.id});
  }

  EventListener<LocalNotificationTap> taps;
  std::map<int, uint> desktopIds;
  std::map<uint, Entry> entries;
};

class FreedesktopNotifications final : public LocalNotifications {
 public:
  FreedesktopNotifications(toolkit::async::Executor& executor, QDBusConnection bus,
                           FreedesktopNotificationSettings settings)
      : _executor(executor),
        _bus(std::move(bus)),
        _settings(std::move(settings)),
        _ledger(std::make_shared<Ledger>(executor)),
        _actions([weak = std::weak_ptr(_ledger)](uint desktopId, const QString& action) {
          if (action != QLatin1String(kDefaultNotificationAction)) return;
          if (std::shared_ptr<Ledger> ledger = weak.lock()) ledger->invoked(desktopId);
        }) {
    // Hooked by the service's name: Qt follows its owner and drops signals from others.
    _listening = _bus.connect(QString::fromLatin1(kNotificationsService), QString::fromLatin1(kNotificationsPath),
                              QString::fromLatin1(kNotificationsInterface), QStringLiteral("ActionInvoked"),
                              QStringLiteral("us"), &_actions, SLOT(actionInvoked(uint, QString)));
  }

  ~FreedesktopNotifications() override {
    if (_listening) {
      _bus.disconnect(QString::fromLatin1(kNotificationsService), QString::fromLatin1(kNotificationsPath),
                      QString::fromLatin1(kNotificationsInterface), QStringLiteral("ActionInvoked"),
                      QStringLiteral("us"), &_actions, SLOT(actionInvoked(uint, QString)));
    }
  }

  toolkit::async::Future<void> show(int id, std::string title, std::string body, std::string payload) override {
    toolkit::async::Completer<void> done(_executor);
    QDBusMessage notify = QDBusMessage::createMethodCall(QString::fromLatin1(kNotificationsService),
                                                         QString::fromLatin1(kNotificationsPath),
                                                         QString::fromLatin1(kNotificationsInterface), "Notify");
    notify << QString::fromStdString(_settings.appName) << _ledger->replaces(id) << QString()
           << QString::fromStdString(title) << QString::fromStdString(body)
           << QStringList{QString::fromLatin1(kDefaultNotificationAction),
                          QString::fromStdString(_settings.defaultActionLabel)}
           << QVariantMap() << -1;
    auto* pending = new QDBusPendingCallWatcher(_bus.asyncCall(notify, _settings.callTimeoutMs));
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, pending,
                     [done, id, payload = std::move(payload), weak = std::weak_ptr(_ledger)](QDBusPendingCallWatcher* call) {
                       call->deleteLater();
                       const QDBusMessage reply = call->reply();
                       if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                         done.tryCompleteError(std::make_exception_ptr(std::runtime_error(
                             "the notification was not shown: " + reply.errorMessage().toStdString())));
                         return;
                       }
                       if (std::shared_ptr<Ledger> ledger = weak.lock()) {
                         ledger->remember(id, reply.arguments().first().toUInt(), payload);
                       }
                       done.tryComplete();
                     });
    return done.future();
  }

  void setTapListener(TapListener listener) override { _ledger->taps.set(std::move(listener)); }
  bool supported() const override { return true; }

 private:
  toolkit::async::Executor& _executor;
  QDBusConnection _bus;
  FreedesktopNotificationSettings _settings;
  std::shared_ptr<Ledger> _ledger;
  ActionSignalRelay _actions;
  bool _listening = false;
};

QDBusConnection busFor(const FreedesktopNotificationSettings& settings) {
  if (settings.busAddress.empty()) return QDBusConnection::sessionBus();
  static std::atomic<int> counter{0};
  return QDBusConnection::connectToBus(QString::fromStdString(settings.busAddress),
                                       QStringLiteral("korvel-notifications-%1").arg(++counter));
}

// Asks the bus daemon; false when it answers otherwise or not within the deadline.
bool askBus(QDBusConnection& bus, const char* member, const QList<QVariant>& args, const QDeadlineTimer& deadline,
            const std::function<bool(const QVariant&)>& test) {
  const qint64 left = deadline.remainingTime();
  if (left <= 0) return false;
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                     "org.freedesktop.DBus", member);
  call.setArguments(args);
  const QDBusMessage reply = bus.call(call, QDBus::Block, static_cast<int>(left));
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() && test(reply.arguments().first());
}

}  // namespace

std::shared_ptr<LocalNotifications> connectFreedesktopNotifications(toolkit::async::Executor& executor,
                                                                    FreedesktopNotificationSettings settings) {
  if (QCoreApplication::instance() == nullptr) return nullptr;
  if (settings.busAddress.empty() && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return nullptr;
  QDBusConnection bus = busFor(settings);
  if (!bus.isConnected()) return nullptr;
  // Running now, or startable by the bus on the first call (most notification daemons are).
  const QDeadlineTimer deadline(settings.checkTimeoutMs);
  const QString service = QString::fromLatin1(kNotificationsService);
  const bool present =
      askBus(bus, "NameHasOwner", {service}, deadline, [](const QVariant& v) { return v.toBool(); }) ||
      askBus(bus, "ListActivatableNames", {}, deadline,
             [&service](const QVariant& v) { return v.toStringList().contains(service); });
  if (!present) return nullptr;
  return std::make_shared<FreedesktopNotifications>(executor, bus, std::move(settings));
}

}  // namespace korvel::plugins
