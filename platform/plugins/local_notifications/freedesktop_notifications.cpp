/*
 * Shows, closes and tracks notifications through asynchronous calls to the desktop's notification
 * service on D-Bus. connectFreedesktopNotifications first checks that the service can be reached,
 * then builds the object; replies and signals come back through Qt's event loop. The Ledger joins
 * the two directions: show records the desktop's id under the app's id, and the click and close
 * signals look it up again. Reply handlers hold the Ledger and the markup flag weakly, so a late
 * answer does not touch a destroyed object. Scheduled notifications go through the same show when
 * due.
 */
#include "platform/plugins/local_notifications/freedesktop_notifications.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>

#include <map>
#include <stdexcept>

#include "lib/text/markup_escape.h"
#include "platform/plugins/common/answer.h"
#include "platform/plugins/common/event_listener.h"
#include "platform/plugins/local_notifications/action_signal_relay.h"
#include "platform/plugins/local_notifications/notification_app_action.h"
#include "platform/plugins/local_notifications/notification_schedule.h"
#include "platform/plugins/local_notifications/session_bus.h"

namespace korvel::plugins {
namespace {

// What the app knows of the notifications on screen: the desktop's id of the one shown under
// each app id, and for each such desktop id what a click reports.
struct Ledger {
  explicit Ledger(toolkit::async::Executor& executor) : responses(executor) {}

  struct Entry {
    int id = 0;
    std::string payload;
    // None when the notification has no button; invoked then ignores every key but the default
    // one.
    std::optional<std::string> buttonArgument;
    QString buttonKey;
  };

  void remember(int id, uint desktopId, std::string payload, std::optional<std::string> buttonArgument,
                QString buttonKey) {
    // If app id 3 was on screen as 40 and is now shown as 41, entry 40 goes, so a late click on it
    // reports nothing. If the desktop kept 40, the entry is just overwritten below.
    if (auto old = desktopIds.find(id); old != desktopIds.end() && old->second != desktopId) entries.erase(old->second);
    desktopIds[id] = desktopId;
    entries[desktopId] = {id, std::move(payload), std::move(buttonArgument), std::move(buttonKey)};
  }

  std::optional<uint> desktopIdOf(int id) const {
    const auto it = desktopIds.find(id);
    if (it == desktopIds.end()) return std::nullopt;
    return it->second;
  }

  void forget(uint desktopId) {
    const auto it = entries.find(desktopId);
    if (it == entries.end()) return;
    // The app id is released only while it still points at this desktop id, so closing an old
    // notification does not remove the record of a newer one under the same app id.
    if (auto app = desktopIds.find(it->second.id); app != desktopIds.end() && app->second == desktopId) {
      desktopIds.erase(app);
    }
    entries.erase(it);
  }

  // Publishes the response but keeps the entry; forget removes it once the desktop reports the
  // notification closed. For app id 7, the default key gives 7 with its payload and no argument,
  // and the button's key adds the button's argument. Any other key is ignored.
  void invoked(uint desktopId, const QString& action) {
    const auto it = entries.find(desktopId);
    if (it == entries.end()) return;  // not ours, or replaced since
    const Entry& entry = it->second;
    if (action == QLatin1String(kDefaultNotificationAction)) {
      responses.publish({entry.id, std::nullopt, entry.payload, NotificationResponseType::selectedNotification});
    } else if (entry.buttonArgument && action == entry.buttonKey) {
      responses.publish({entry.id, entry.buttonArgument, entry.payload, NotificationResponseType::selectedAction});
    }
  }

  std::vector<int> delivered() const {
    std::vector<int> ids;
    for (const auto& [id, desktopId] : desktopIds) ids.push_back(id);
    return ids;
  }

  EventListener<NotificationResponse> responses;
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
        _signals(
            [weak = std::weak_ptr(_ledger)](uint desktopId, const QString& action) {
              if (std::shared_ptr<Ledger> ledger = weak.lock()) ledger->invoked(desktopId, action);
            },
            [weak = std::weak_ptr(_ledger)](uint desktopId, uint) {
              if (std::shared_ptr<Ledger> ledger = weak.lock()) ledger->forget(desktopId);
            }),
        _schedule(executor, [this](NotificationRequest due) {
          // Nobody waits for a scheduled one: a desktop that refuses it shows nothing.
          show(std::move(due)).ignore();
        }) {
    // Hooked by the service's name: Qt follows its owner and drops signals from others.
    _listeningActions = connectSignal("ActionInvoked", "us", SLOT(actionInvoked(uint, QString)));
    // A hook that fails is not fatal: notifications are still shown, but the signal it was for is
    // not received.
    _listeningClosed = connectSignal("NotificationClosed", "uu", SLOT(notificationClosed(uint, uint)));
  }

  ~FreedesktopNotifications() override {
    if (_listeningActions) disconnectSignal("ActionInvoked", "us", SLOT(actionInvoked(uint, QString)));
    if (_listeningClosed) disconnectSignal("NotificationClosed", "uu", SLOT(notificationClosed(uint, uint)));
  }

  // GetCapabilities serves both as a test that the desktop answers and as the source of the markup
  // flag. An error or a timeout gives false, leaves the listener unset and the flag as it was, so
  // bodies go on being escaped if no earlier answer said otherwise.
  toolkit::async::Future<bool> initialize(NotificationAppIdentity, ResponseListener onResponse) override {
    toolkit::async::Completer<bool> done(_executor);
    auto* pending = new QDBusPendingCallWatcher(_bus.asyncCall(call("GetCapabilities"), _settings.callTimeoutMs));
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, pending,
                     [done, onResponse = std::move(onResponse), weak = std::weak_ptr(_ledger),
                      bodyMarkup = std::weak_ptr(_bodyMarkup)](QDBusPendingCallWatcher* answered) mutable {
                       // The watcher is deleted later because this runs inside its own signal.
                       answered->deleteLater();
                       const QDBusMessage reply = answered->reply();
                       const bool took = reply.type() == QDBusMessage::ReplyMessage;
                       std::shared_ptr<Ledger> ledger = weak.lock();
                       if (took && ledger) ledger->responses.set(std::move(onResponse));
                       if (std::shared_ptr<bool> markup = bodyMarkup.lock(); took && markup) {
                         *markup = !reply.arguments().isEmpty() &&
                                   reply.arguments().first().toStringList().contains(QLatin1String(kBodyMarkupCapability));
                       }
                       done.tryComplete(took && ledger != nullptr);
                     });
    return done.future();
  }

  // "desktop-entry" names the program's desktop entry, so the desktop ties the notification
  // to the program.
  QVariantMap hints() const {
    QVariantMap map;
    if (!_settings.desktopEntry.empty()) {
      map.insert(QString::fromLatin1(kDesktopEntryHint), QString::fromStdString(_settings.desktopEntry));
    }
    return map;
  }

  // The button's key: the application action of pressing it, or a plain key when its text
  // would be too long to start the program with.
  static QString buttonKey(const NotificationRequest& n) {
    // Encodes the same response that invoked publishes for the button. The fallback key works as
    // long as the Ledger holds the entry, since invoked compares with whichever key was recorded.
    const std::optional<std::string> key =
        notificationActionKey({n.id, n.button->argument, n.payload, NotificationResponseType::selectedAction});
    return key ? QString::fromStdString(*key) : QString::fromLatin1(kButtonNotificationAction);
  }

  toolkit::async::Future<void> show(NotificationRequest n) override {
    // Showing an id now takes the place of one still waiting in the schedule under that id, which
    // would otherwise appear later as well.
    _schedule.drop(n.id);
    toolkit::async::Completer<void> done(_executor);
    // A flat list of pairs, each key followed by its label; a button adds a second pair.
    QStringList actions{QString::fromLatin1(kDefaultNotificationAction),
                        QString::fromStdString(_settings.defaultActionLabel)};
    std::optional<std::string> buttonArgument;
    QString key;
    if (n.button) {
      key = buttonKey(n);
      actions << key << QString::fromStdString(n.button->label);
      buttonArgument = n.button->argument;
    }
    QDBusMessage notify = call("Notify");
    // The second argument is the desktop id to replace: 42 if this app id is on screen as 42, or 0
    // for a new notification. It has to be an unsigned int to match the method's signature, hence
    // 0u. The final -1 leaves the time on screen to the desktop.
    notify << QString::fromStdString(_settings.appName) << _ledger->desktopIdOf(n.id).value_or(0u) << QString()
           << QString::fromStdString(n.title) << QString::fromStdString(bodyText(n.body)) << actions << hints() << -1;
    auto* pending = new QDBusPendingCallWatcher(_bus.asyncCall(notify, _settings.callTimeoutMs));
    // The payload is moved only now, after buttonKey has read it for the key.
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, pending,
                     [done, id = n.id, payload = std::move(n.payload), buttonArgument = std::move(buttonArgument),
                      key = std::move(key), weak = std::weak_ptr(_ledger)](QDBusPendingCallWatcher* answered) mutable {
                       answered->deleteLater();
                       const QDBusMessage reply = answered->reply();
                       // An error, a timeout or a reply without an id fails the future and leaves
                       // the Ledger alone, so a notification already on screen under this id stays
                       // recorded.
                       if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                         done.tryCompleteError(std::make_exception_ptr(std::runtime_error(
                             "the notification was not shown: " + reply.errorMessage().toStdString())));
                         return;
                       }
                       // The desktop's id is known only from this reply. If the object has gone by
                       // then, nothing is recorded but the future still succeeds, as the
                       // notification was shown.
                       if (std::shared_ptr<Ledger> ledger = weak.lock()) {
                         ledger->remember(id, reply.arguments().first().toUInt(), std::move(payload),
                                          std::move(buttonArgument), std::move(key));
                       }
                       done.tryComplete();
                     });
    return done.future();
  }

  toolkit::async::Future<void> scheduleAt(NotificationRequest n, time::WallTime at) override {
    // Nothing is sent to the desktop until the time comes, so the future says only that the
    // request was taken.
    _schedule.add(std::move(n), at);
    return answerWith(_executor);
  }

  // Covers both states an id can be in: waiting in the schedule or on screen. An id that is in
  // neither succeeds without a call to the desktop.
  toolkit::async::Future<void> cancel(int id) override {
    _schedule.drop(id);
    const std::optional<uint> desktopId = _ledger->desktopIdOf(id);
    if (!desktopId) return answerWith(_executor);
    // Forgotten before the desktop answers, so deliveredIds stops listing it at once and a click
    // arriving meanwhile is not reported.
    _ledger->forget(*desktopId);
    toolkit::async::Completer<void> done(_executor);
    QDBusMessage close = call("CloseNotification");
    close << *desktopId;
    auto* pending = new QDBusPendingCallWatcher(_bus.asyncCall(close, _settings.callTimeoutMs));
    // The desktop answers an error for one that closed meanwhile: gone either way.
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, pending,
                     [done](QDBusPendingCallWatcher* answered) {
                       answered->deleteLater();
                       done.tryComplete();
                     });
    return done.future();
  }

  toolkit::async::Future<std::vector<int>> pendingIds() override { return answerWith(_executor, _schedule.ids()); }

  toolkit::async::Future<std::vector<int>> deliveredIds() override {
    // Answered from the Ledger without asking the desktop: the ids this object has shown and has
    // neither cancelled nor seen closed.
    return answerWith(_executor, _ledger->delivered());
  }

  toolkit::async::Future<std::optional<NotificationResponse>> launchDetails() override {
    // Fixed when the object was made, so each call gives the same answer.
    return answerWith(_executor, _settings.launch);
  }

  bool supported() const override { return true; }

 private:
  static QDBusMessage call(const char* member) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(kNotificationsService),
                                          QString::fromLatin1(kNotificationsPath),
                                          QString::fromLatin1(kNotificationsInterface), QString::fromLatin1(member));
  }

  // The body as the desktop shows it: texts come from the server, and a desktop that reads
  // markup in bodies would take their tags and links as its own. The summary is plain text
  // on every desktop.
  std::string bodyText(const std::string& body) const { return *_bodyMarkup ? text::markupEscaped(body) : body; }

  bool connectSignal(const char* name, const char* signature, const char* slot) {
    return _bus.connect(QString::fromLatin1(kNotificationsService), QString::fromLatin1(kNotificationsPath),
                        QString::fromLatin1(kNotificationsInterface), QString::fromLatin1(name),
                        QString::fromLatin1(signature), &_signals, slot);
  }

  // Has to name the same service, path, interface, signal, signature and slot as connectSignal,
  // because Qt finds the hook to remove by them.
  void disconnectSignal(const char* name, const char* signature, const char* slot) {
    _bus.disconnect(QString::fromLatin1(kNotificationsService), QString::fromLatin1(kNotificationsPath),
                    QString::fromLatin1(kNotificationsInterface), QString::fromLatin1(name),
                    QString::fromLatin1(signature), &_signals, slot);
  }

  toolkit::async::Executor& _executor;
  QDBusConnection _bus;
  FreedesktopNotificationSettings _settings;
  // Declared before _signals, whose handlers take weak references to it during construction.
  std::shared_ptr<Ledger> _ledger;
  // Whether the desktop reads markup in bodies, as its capabilities said; until it has
  // answered, it is taken to.
  std::shared_ptr<bool> _bodyMarkup = std::make_shared<bool>(true);
  ActionSignalRelay _signals;
  NotificationSchedule _schedule;
  // Set only when the hook succeeded, so the destructor removes just what was connected.
  bool _listeningActions = false;
  bool _listeningClosed = false;
};

}  // namespace

std::shared_ptr<LocalNotifications> connectFreedesktopNotifications(toolkit::async::Executor& executor,
                                                                    FreedesktopNotificationSettings settings) {
  if (QCoreApplication::instance() == nullptr) return nullptr;
  if (settings.busAddress.empty() && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return nullptr;
  QDBusConnection bus = connectSessionBus(settings.busAddress, "korvel-notifications");
  if (!bus.isConnected()) return nullptr;
  // Running now, or startable by the bus on the first call (most notification daemons are).
  const QDeadlineTimer deadline(settings.checkTimeoutMs);
  const QString service = QString::fromLatin1(kNotificationsService);
  // Both questions share one deadline: if the first uses 150 ms of 200, the second has 50 left.
  // The second is asked only when the service has no owner now.
  if (!busNameHasOwner(bus, service, deadline) && !busCanStart(bus, service, deadline)) return nullptr;
  return std::make_shared<FreedesktopNotifications>(executor, bus, std::move(settings));
}

}  // namespace korvel::plugins
