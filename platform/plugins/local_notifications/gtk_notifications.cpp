/*
 * Shows, withdraws and schedules desktop notifications through asynchronous D-Bus calls.
 * connectGtkNotifications() makes sure there is a Qt application, a bus and an owner of the
 * service's name before it builds the object. show() turns a request into a property map, sends it
 * and records the id once the service has accepted it; a scheduled request that falls due takes
 * the same path. Replies arrive through the Qt event loop and complete futures made on the
 * executor, so the object's methods return without waiting for the desktop.
 */
#include "platform/plugins/local_notifications/gtk_notifications.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusPendingCallWatcher>

#include <set>
#include <stdexcept>

#include "platform/plugins/common/answer.h"
#include "platform/plugins/local_notifications/launch_details.h"
#include "platform/plugins/local_notifications/notification_app_action.h"
#include "platform/plugins/local_notifications/notification_schedule.h"
#include "platform/plugins/local_notifications/session_bus.h"

namespace korvel::plugins {
namespace {

using ButtonList = QList<QVariantMap>;

// The notification as the service takes it: the texts and, for the body and the button, the
// program's notification action with the response's text as its target.
QVariantMap notificationOf(const NotificationRequest& n) {
  const QString action = QString::fromLatin1(kQualifiedNotificationAction.data(), kQualifiedNotificationAction.size());
  QVariantMap map;
  map.insert(QStringLiteral("title"), QString::fromStdString(n.title));
  map.insert(QStringLiteral("body"), QString::fromStdString(n.body));
  // The response type stays at its default here, so a body press on id 92010 with payload "home"
  // carries that id, that payload and the type "notification". With no text, both keys are left
  // out together, and the notification still goes out with its title and body.
  if (const std::optional<std::string> target = notificationLaunchText({n.id, std::nullopt, n.payload})) {
    map.insert(QStringLiteral("default-action"), action);
    map.insert(QStringLiteral("default-action-target"), QString::fromStdString(*target));
  }
  if (n.button) {
    // The target is built in advance as the response a press would produce: an argument of
    // "service_renewal:7" becomes its action id, and the type is "action". Its text is longer than
    // the body's for the same payload, so a payload near the size limit can keep the body's action
    // and still lose the button.
    const std::optional<std::string> target =
        notificationLaunchText({n.id, n.button->argument, n.payload, NotificationResponseType::selectedAction});
    if (target) {
      QVariantMap button;
      button.insert(QStringLiteral("label"), QString::fromStdString(n.button->label));
      button.insert(QStringLiteral("action"), action);
      button.insert(QStringLiteral("target"), QString::fromStdString(*target));
      map.insert(QStringLiteral("buttons"), QVariant::fromValue(ButtonList{button}));
    }
  }
  return map;
}

// Delivered ids live in a shared set while the reply handlers hold only a weak reference to it. A
// handler belongs to its watcher and not to this object, so it may run after the object is gone
// and must not capture `this`.
class GtkNotifications final : public LocalNotifications {
 public:
  GtkNotifications(toolkit::async::Executor& executor, QDBusConnection bus, GtkNotificationSettings settings)
      : _executor(executor),
        _bus(std::move(bus)),
        _settings(std::move(settings)),
        _schedule(executor, [this](NotificationRequest due) {
          // Nobody waits for a scheduled one: a desktop that refuses it shows nothing.
          show(std::move(due)).ignore();
        }) {
    // QtDBus can only write a list of maps inside a variant once the list type is registered;
    // without this, a notification with a button could not be sent. Registering the type again for
    // a second object does no harm.
    qDBusRegisterMetaType<ButtonList>();
  }

  // Presses reach the program through its application service, not through this object.
  toolkit::async::Future<bool> initialize(NotificationAppIdentity, ResponseListener) override {
    toolkit::async::Completer<bool> done(_executor);
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QString::fromLatin1(kGtkNotificationsService), QString::fromLatin1(kGtkNotificationsPath),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    // The watcher has no parent and is its own context object, so its handler has to free it.
    auto* pending = new QDBusPendingCallWatcher(_bus.asyncCall(ping, _settings.callTimeoutMs));
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, pending, [done](QDBusPendingCallWatcher* answered) {
      answered->deleteLater();
      // An error reply, a timeout included, completes the future with false; it does not make it
      // fail.
      done.tryComplete(answered->reply().type() == QDBusMessage::ReplyMessage);
    });
    return done.future();
  }

  toolkit::async::Future<void> show(NotificationRequest n) override {
    // Showing an id replaces a scheduled one with the same id, which would otherwise appear later
    // on top of this one.
    _schedule.drop(n.id);
    toolkit::async::Completer<void> done(_executor);
    // The id travels as decimal text, 41001 as "41001", and cancel() must write it the same way to
    // name the same notification.
    QDBusMessage add = call("AddNotification");
    add << appId() << QString::number(n.id) << notificationOf(n);
    auto* pending = new QDBusPendingCallWatcher(_bus.asyncCall(add, _settings.callTimeoutMs));
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, pending,
                     [done, id = n.id, delivered = std::weak_ptr(_delivered)](QDBusPendingCallWatcher* answered) {
                       answered->deleteLater();
                       const QDBusMessage reply = answered->reply();
                       if (reply.type() != QDBusMessage::ReplyMessage) {
                         done.tryCompleteError(std::make_exception_ptr(std::runtime_error(
                             "the notification was not shown: " + reply.errorMessage().toStdString())));
                         return;
                       }
                       // Recorded before the future completes, so a caller that waits for show()
                       // and then asks for deliveredIds() finds the id. If the object has been
                       // destroyed meanwhile, the id is dropped but the future still completes.
                       if (std::shared_ptr<std::set<int>> ids = delivered.lock()) ids->insert(id);
                       done.tryComplete();
                     });
    return done.future();
  }

  toolkit::async::Future<void> scheduleAt(NotificationRequest n, time::WallTime at) override {
    // The answer only says that the request was taken into the schedule; a refusal by the desktop
    // when it falls due does not reach this caller.
    _schedule.add(std::move(n), at);
    return answerWith(_executor);
  }

  toolkit::async::Future<void> cancel(int id) override {
    // An id may be scheduled, on the desktop, both or neither, so the schedule, the delivered set
    // and the service are all told without checking first.
    _schedule.drop(id);
    _delivered->erase(id);
    toolkit::async::Completer<void> done(_executor);
    QDBusMessage remove = call("RemoveNotification");
    remove << appId() << QString::number(id);
    auto* pending = new QDBusPendingCallWatcher(_bus.asyncCall(remove, _settings.callTimeoutMs));
    // Gone either way: the service keeps nothing under an id it does not know.
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, pending, [done](QDBusPendingCallWatcher* answered) {
      answered->deleteLater();
      done.tryComplete();
    });
    return done.future();
  }

  toolkit::async::Future<std::vector<int>> pendingIds() override { return answerWith(_executor, _schedule.ids()); }

  toolkit::async::Future<std::vector<int>> deliveredIds() override {
    // Ids come out in ascending order. The set starts empty with the object, so notifications left
    // by an earlier run are not listed, although cancel() can still withdraw them.
    return answerWith(_executor, std::vector<int>(_delivered->begin(), _delivered->end()));
  }

  toolkit::async::Future<std::optional<NotificationResponse>> launchDetails() override {
    return answerWith(_executor, _settings.launch);
  }

  bool supported() const override { return true; }

 private:
  static QDBusMessage call(const char* member) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(kGtkNotificationsService),
                                          QString::fromLatin1(kGtkNotificationsPath),
                                          QString::fromLatin1(kGtkNotificationsInterface), QString::fromLatin1(member));
  }

  QString appId() const { return QString::fromStdString(_settings.appId); }

  toolkit::async::Executor& _executor;
  QDBusConnection _bus;
  GtkNotificationSettings _settings;
  // Ids shown and not cancelled; answers check it is still there.
  std::shared_ptr<std::set<int>> _delivered = std::make_shared<std::set<int>>();
  // Declared last and therefore destroyed first, while the members its callback reaches through
  // show() still exist.
  NotificationSchedule _schedule;
};

}  // namespace

std::shared_ptr<LocalNotifications> connectGtkNotifications(toolkit::async::Executor& executor,
                                                            GtkNotificationSettings settings) {
  if (QCoreApplication::instance() == nullptr) return nullptr;
  // An address in the settings is enough by itself; the environment variable matters only when
  // that address is empty.
  if (settings.busAddress.empty() && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return nullptr;
  QDBusConnection bus = connectSessionBus(settings.busAddress, "korvel-gtk-notifications");
  if (!bus.isConnected()) return nullptr;
  // The desktop shell owns it while it runs; the bus starts no such service.
  if (!busNameHasOwner(bus, QString::fromLatin1(kGtkNotificationsService), QDeadlineTimer(settings.checkTimeoutMs))) {
    return nullptr;
  }
  return std::make_shared<GtkNotifications>(executor, bus, std::move(settings));
}

}  // namespace korvel::plugins
