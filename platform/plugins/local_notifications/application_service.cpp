/*
 * Takes calls made to the program over D-Bus and turns them into a launch response, listener calls
 * or the settings' callbacks. claim connects, builds the service and runs serve, which puts it on
 * the bus. ApplicationObject checks each message, sends the reply, and only then hands an accepted
 * call to the service. While the launch is unsettled, the first accepted call or the timer settles
 * it; later responses wait in _pending and are delivered from a posted task. The timer and the
 * posted task check _alive before touching the service.
 */
#include "platform/plugins/local_notifications/application_service.h"

#include <QtCore/QCoreApplication>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>

#include "lib/text/ascii_case.h"
#include "platform/plugins/local_notifications/launch_details.h"
#include "platform/plugins/local_notifications/notification_app_action.h"
#include "platform/plugins/local_notifications/session_bus.h"

namespace korvel::plugins {

namespace {

constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
constexpr std::string_view kLinkScheme = "korvelvpn:";

const char* const kIntrospection =
    "<interface name=\"org.freedesktop.Application\">"
    "<method name=\"Activate\"><arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/></method>"
    "<method name=\"Open\"><arg type=\"as\" name=\"uris\" direction=\"in\"/>"
    "<arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/></method>"
    "<method name=\"ActivateAction\"><arg type=\"s\" name=\"action_name\" direction=\"in\"/>"
    "<arg type=\"av\" name=\"parameter\" direction=\"in\"/>"
    "<arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/></method>"
    "</interface>";

// The elements of an "av" argument, each unwrapped from its variant.
QVariantList variantList(const QVariant& argument) {
  QVariantList list;
  // The argument may arrive still packed as a QDBusArgument or already as a list, and both are
  // read. A missing argument is an invalid QVariant, which toList turns into an empty list.
  if (argument.userType() == qMetaTypeId<QDBusArgument>()) {
    argument.value<QDBusArgument>() >> list;
  } else {
    list = argument.toList();
  }
  for (QVariant& element : list) {
    // Without this step responseOf would see a QDBusVariant where it wants a QString and refuse
    // every text.
    if (element.userType() == qMetaTypeId<QDBusVariant>()) element = element.value<QDBusVariant>().variant();
  }
  return list;
}

// The response an action's parameter names; none unless it is one text within the bound that
// reads as a response other than a dismissal.
std::optional<NotificationResponse> responseOf(const QVariantList& parameter) {
  if (parameter.size() != 1 || parameter.front().userType() != QMetaType::QString) return std::nullopt;
  const QByteArray text = parameter.front().toString().toUtf8();
  // The bound is on UTF-8 bytes, not on QString's UTF-16 units: "é" counts as two.
  if (static_cast<std::size_t>(text.size()) > kMaxNotificationLaunchBytes) return std::nullopt;
  std::optional<NotificationResponse> response =
      notificationLaunchFromText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  if (!response || response->type == NotificationResponseType::dismissed) return std::nullopt;
  return response;
}

// The scheme is 10 bytes with its colon and something must follow it, so "KORVELVPN:x" passes and
// a bare "korvelvpn:" does not. Only the scheme is compared without regard to case; the link
// itself is passed on unchanged.
bool isProgramLink(const std::string& uri) {
  return uri.size() > kLinkScheme.size() && uri.size() <= kMaxOpenedLinkBytes &&
         text::asciiLower(std::string_view(uri).substr(0, kLinkScheme.size())) == kLinkScheme;
}

}  // namespace

// org.freedesktop.Application at the bus name's object path.
class ApplicationObject final : public QDBusVirtualObject {
 public:
  explicit ApplicationObject(ApplicationService& service) : _service(service) {}

  QString introspect(const QString&) const override { return QString::fromLatin1(kIntrospection); }

  // Returning true means the message has been answered here; false leaves the answer to Qt. A call
  // may omit its interface, so an empty one is accepted. Signatures are compared as the arguments'
  // types joined together: "as" and "a{sv}" make "asa{sv}".
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    if (!message.interface().isEmpty() && message.interface() != QLatin1String(kApplicationInterface)) return false;
    const QString member = message.member();
    const QString signature = message.signature();
    const QList<QVariant> a = message.arguments();
    if (member == QLatin1String("Activate") && signature == QLatin1String("a{sv}")) {
      // The reply goes out before the service acts, here and in the branches below, so the caller
      // does not wait for whatever the callbacks do.
      connection.send(message.createReply());
      _service.activated();
      return true;
    }
    if (member == QLatin1String("Open") && signature == QLatin1String("asa{sv}")) {
      std::vector<std::string> uris;
      const QStringList given = a.value(0).toStringList();
      for (const QString& uri : given) {
        // The cap counts URIs of every scheme, since isProgramLink sorts them out only later, in
        // opened. The rest of a longer list is left out and the call still succeeds.
        if (uris.size() == kMaxOpenedLinks) break;
        uris.push_back(uri.toStdString());
      }
      connection.send(message.createReply());
      _service.opened(uris);
      return true;
    }
    if (member == QLatin1String("ActivateAction") && signature == QLatin1String("sava{sv}")) {
      if (a.value(0).toString() != QLatin1String(kNotificationAppAction.data(), kNotificationAppAction.size())) {
        connection.send(message.createErrorReply(QString::fromLatin1(kInvalidArgs), QStringLiteral("no such action")));
        return true;
      }
      std::optional<NotificationResponse> response = responseOf(variantList(a.value(1)));
      if (!response) {
        connection.send(message.createErrorReply(QString::fromLatin1(kInvalidArgs),
                                                 QStringLiteral("the parameter is not a notification response")));
        return true;
      }
      connection.send(message.createReply());
      _service.actionActivated(std::move(*response));
      return true;
    }
    // A known method that got here had a signature none of the branches above takes.
    if (member == QLatin1String("Activate") || member == QLatin1String("Open") ||
        member == QLatin1String("ActivateAction")) {
      connection.send(message.createErrorReply(QString::fromLatin1(kInvalidArgs), QStringLiteral("wrong arguments")));
      return true;
    }
    return false;
  }

 private:
  // The service owns this object through _object, so the reference outlives it.
  ApplicationService& _service;
};

std::shared_ptr<ApplicationService> ApplicationService::claim(toolkit::async::Executor& executor,
                                                             ApplicationServiceSettings settings) {
  if (QCoreApplication::instance() == nullptr) return nullptr;
  if (settings.busAddress.empty() && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return nullptr;
  QDBusConnection bus = connectSessionBus(settings.busAddress, "korvel-application");
  if (!bus.isConnected()) return nullptr;
  auto service = std::make_shared<ApplicationService>(executor, bus, std::move(settings));
  // The service is dropped here on failure. Its destructor then finds _serving false and
  // unregisters nothing, as serve has already undone its own half.
  if (!service->serve()) return nullptr;
  return service;
}

ApplicationService::ApplicationService(toolkit::async::Executor& executor, QDBusConnection bus,
                                       ApplicationServiceSettings settings)
    : _executor(executor),
      _bus(std::move(bus)),
      _settings(std::move(settings)),
      _object(std::make_unique<ApplicationObject>(*this)) {}

// The name and the object leave the bus while _object still exists, because the connection keeps
// only a plain pointer to it. Futures still waiting for the launch are completed with none, so
// nobody is left waiting.
ApplicationService::~ApplicationService() {
  if (_launchTimer != 0) _executor.cancel(_launchTimer);
  if (_serving) {
    _bus.unregisterService(QString::fromStdString(_settings.busName));
    _bus.unregisterObject(QString::fromStdString(applicationObjectPath(_settings.busName)));
  }
  for (auto& waiter : _launchWaiters) waiter.tryComplete(std::nullopt);
}

bool ApplicationService::serve() {
  // The object first: the bus hands the call it started the program for as soon as the name
  // is ours.
  const QString path = QString::fromStdString(applicationObjectPath(_settings.busName));
  if (!_bus.registerVirtualObject(path, _object.get(), QDBusConnection::SingleNode)) return false;
  // When the name cannot be had, the object must be withdrawn again, since the caller is about to
  // destroy it.
  if (!_bus.registerService(QString::fromStdString(_settings.busName))) {
    _bus.unregisterObject(path);
    return false;
  }
  _serving = true;
  if (_settings.startedByBus) {
    // _launchSettled starts out true, so a run the bus did not start answers launchResponse with
    // none at once. Only here is the wait opened, and the timer bounds it: with 5 seconds, a call
    // after 2 settles the launch and cancels the timer, while silence settles it as none after 5.
    _launchSettled = false;
    _launchTimer = _executor.postAfter(_settings.launchWait, [alive = std::weak_ptr(_alive), this] {
      if (alive.expired()) return;
      // Cleared first, so that settleLaunch does not cancel a timer that has already fired.
      _launchTimer = 0;
      settleLaunch(std::nullopt);
    });
  }
  return true;
}

toolkit::async::Future<std::optional<NotificationResponse>> ApplicationService::launchResponse() {
  toolkit::async::Completer<std::optional<NotificationResponse>> done(_executor);
  if (_launchSettled) {
    // The stored response is not used up: each later call gets the same one.
    done.complete(_launch);
  } else {
    _launchWaiters.push_back(done);
  }
  return done.future();
}

void ApplicationService::setResponseListener(LocalNotifications::ResponseListener listener) {
  _listener = std::move(listener);
  deliverPending();
}

void ApplicationService::activated() {
  settleLaunch(std::nullopt);
  if (_settings.activate) _settings.activate();
}

void ApplicationService::opened(const std::vector<std::string>& uris) {
  // Comes before the receiver check, so an Open settles the launch even when nobody receives
  // links.
  settleLaunch(std::nullopt);
  if (!_settings.openLink) return;
  for (const std::string& uri : uris) {
    if (isProgramLink(uri)) _settings.openLink(uri);
  }
}

void ApplicationService::actionActivated(NotificationResponse response) {
  // A response that settles the launch is not queued as well, so it is reported once. If an
  // Activate came first, the launch is already settled as none and this response goes to the
  // listener.
  if (!_launchSettled) {
    settleLaunch(std::move(response));
    return;
  }
  // With 16 responses waiting, a seventeenth pushes out the oldest.
  if (_pending.size() == kMaxPendingResponses) _pending.pop_front();
  _pending.push_back(std::move(response));
  deliverPending();
}

void ApplicationService::settleLaunch(std::optional<NotificationResponse> launch) {
  // The first caller decides; later calls change nothing.
  if (_launchSettled) return;
  _launchSettled = true;
  _launch = std::move(launch);
  if (_launchTimer != 0) {
    _executor.cancel(_launchTimer);
    _launchTimer = 0;
  }
  std::vector<toolkit::async::Completer<std::optional<NotificationResponse>>> waiters;
  // Emptied into a local vector first, so the loop does not depend on _launchWaiters while
  // completions run.
  waiters.swap(_launchWaiters);
  for (auto& waiter : waiters) waiter.complete(_launch);
}

void ApplicationService::deliverPending() {
  // At most one delivery task is posted at a time. It drains the whole queue, so responses that
  // arrive before it runs need no task of their own.
  if (!_listener || _pending.empty() || _deliveryPosted) return;
  _deliveryPosted = true;
  // Later, never inside the call that delivered the response.
  _executor.post([alive = std::weak_ptr(_alive), this] {
    if (alive.expired()) return;
    _deliveryPosted = false;
    // The listener is tested again on each turn: one that clears itself stops the loop, and the
    // remaining responses stay queued until another is set.
    while (_listener && !_pending.empty()) {
      const NotificationResponse response = std::move(_pending.front());
      _pending.pop_front();
      LocalNotifications::ResponseListener listener = _listener;  // a listener may replace itself
      listener(response);
    }
  });
}

}  // namespace korvel::plugins
