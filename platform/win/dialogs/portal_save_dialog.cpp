/*
 * Opens the desktop portal's file chooser over a bus connection of its own and turns the portal's
 * Response signal into one SaveDialogAnswer. show() listens on the predicted request path, then
 * sends SaveFile; the call's reply may report a refusal or name another path, to which listen()
 * moves. Both outcomes end in finish(), which posts the callback to the UI executor. Until then
 * _open keeps the dialog alive, because the signal's handler holds only a weak reference.
 */
#include "platform/win/dialogs/portal_save_dialog.h"

#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>

#include <atomic>

#include "lib/log/log.h"
#include "lib/text/utf16.h"
#include "platform/toolkit/async/executor.h"
#include "platform/win/dialogs/portal_response_relay.h"

namespace korvel::platform::win {

namespace {

// Applies to each look-up. They block, so a silent bus can hold the caller for two of these, about
// 2 seconds.
constexpr int kLookUpTimeoutMs = 1000;

// One counter serves both prefixes: the first port may take korvel-portal-0 and its first dialog
// korvel_save_1. Connection names must differ, since connectToBus() hands back the existing
// connection for a name in use.
QString nextName(const char* prefix) {
  static std::atomic<int> next{0};
  return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(next.fetch_add(1));
}

bool portalThere(QDBusConnection& bus) {
  auto ask = [&](const char* method) {
    auto call = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                               method);
    if (std::string_view(method) == "NameHasOwner") call << QString::fromLatin1(kPortalService);
    return bus.call(call, QDBus::Block, kLookUpTimeoutMs);
  };
  const QDBusMessage owner = ask("NameHasOwner");
  if (owner.type() == QDBusMessage::ReplyMessage && owner.arguments().value(0).toBool()) return true;
  // Asked only when the name has no owner: a portal that is not running still counts if the bus
  // can start it. A failed look-up counts as a no.
  const QDBusMessage activatable = ask("ListActivatableNames");
  return activatable.type() == QDBusMessage::ReplyMessage &&
         activatable.arguments().value(0).toStringList().contains(QString::fromLatin1(kPortalService));
}

// One dialog: the request object's answer, taken once.
struct OpenDialog {
  SaveDialogPort::AnswerCallback onAnswer;
  std::unique_ptr<PortalResponseRelay> relay;
  // The path the relay is connected to now; disconnecting needs the same one.
  QString handle;
  std::size_t nameBufferChars = 0;
  // Set by the first finish(); whatever comes after it is dropped.
  bool answered = false;
};

class PortalSaveDialogPort final : public SaveDialogPort {
 public:
  PortalSaveDialogPort(toolkit::async::Executor& uiThread, QDBusConnection bus)
      : _uiThread(uiThread), _bus(std::move(bus)) {}
  // Qt keeps a named connection registered until it is closed by name, so the port closes its own
  // here.
  ~PortalSaveDialogPort() override { QDBusConnection::disconnectFromBus(_bus.name()); }

  void show(const SaveDialogRequest& request, AnswerCallback onAnswer) override {
    auto dialog = std::make_shared<OpenDialog>();
    dialog->onAnswer = std::move(onAnswer);
    dialog->nameBufferChars = request.nameBufferChars;
    // The portal names the request object after our bus name and a token of ours, so the
    // answer is listened for before the call is made and cannot be missed.
    const QString token = nextName("korvel_save_");
    // A bus name such as :1.42 becomes 1_42, which gives a path ending in
    // /request/1_42/korvel_save_1.
    QString sender = _bus.baseService().mid(1);
    sender.replace('.', '_');
    listen(dialog, QStringLiteral("%1/request/%2/%3").arg(QLatin1String(kPortalPath), sender, token));

    QVariantMap options;
    options.insert("handle_token", token);
    options.insert("modal", true);
    if (!request.suggestedName.empty()) options.insert("current_name", QString::fromStdString(request.suggestedName));
    auto call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kFileChooserInterface, "SaveFile");
    // The empty first argument is the parent window: the portal is given none to attach the dialog
    // to.
    call << QString() << QStringLiteral("Save") << options;
    auto* watcher = new QDBusPendingCallWatcher(_bus.asyncCall(call), &_context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &_context, [this, dialog, watcher] {
      watcher->deleteLater();
      // A good reply only says that the request was taken; the user's choice comes with the
      // Response signal.
      const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
      if (reply.isError()) {
        log::error("dialogs", "the portal refused the save dialog: " + reply.error().message().toStdString());
        finish(dialog, SaveDialogAnswer::error(kSaveDialogUnavailable));
        return;
      }
      // An older portal may name the request object otherwise.
      if (const QString handle = reply.value().path(); handle != dialog->handle && !dialog->answered) {
        // Not done once answered: finish() would return early for this dialog and never take the
        // new entry out of _open.
        listen(dialog, handle);
      }
    });
  }

 private:
  void listen(const std::shared_ptr<OpenDialog>& dialog, const QString& handle) {
    if (dialog->relay) _bus.disconnect(QString(), dialog->handle, kPortalRequestInterface, "Response", dialog->relay.get(),
                                       SLOT(response(uint, QVariantMap)));
    dialog->handle = handle;
    // A strong reference would close a cycle, since the dialog owns the relay and the relay owns
    // this handler.
    std::weak_ptr<OpenDialog> weak = dialog;
    dialog->relay = std::make_unique<PortalResponseRelay>([this, weak](uint code, const QVariantMap& results) {
      if (auto open = weak.lock()) finish(open, answerOf(*open, code, results));
    });
    _bus.connect(QString(), handle, kPortalRequestInterface, "Response", dialog->relay.get(),
                 SLOT(response(uint, QVariantMap)));
    // A dialog whose handle changes is added twice; finish() erases every equal entry.
    _open.push_back(dialog);
  }

  static SaveDialogAnswer answerOf(const OpenDialog& dialog, uint code, const QVariantMap& results) {
    if (code != 0) return SaveDialogAnswer::cancelled();
    const QStringList uris = results.value("uris").toStringList();
    // value(0) of an empty list is an empty string, so the size check below covers no file as well
    // as several.
    const QUrl url(uris.value(0));
    if (uris.size() != 1 || !url.isLocalFile()) return SaveDialogAnswer::error(kSaveDialogUnavailable);
    const std::string path = url.toLocalFile().toStdString();
    // The length must stay below the buffer size, which leaves one character over: with 32, a path
    // of 31 passes and one of 32 is an error.
    if (text::utf16Length(path) >= dialog.nameBufferChars) return SaveDialogAnswer::error(kSaveDialogBufferTooSmall);
    return SaveDialogAnswer::chosen(path);
  }

  void finish(const std::shared_ptr<OpenDialog>& dialog, SaveDialogAnswer answer) {
    if (dialog->answered) return;
    dialog->answered = true;
    _bus.disconnect(QString(), dialog->handle, kPortalRequestInterface, "Response", dialog->relay.get(),
                    SLOT(response(uint, QVariantMap)));
    // The caller's own shared_ptr keeps the dialog alive through the rest of this method.
    std::erase(_open, dialog);
    // The relay is inside its own signal now: it goes once the loop is back.
    dialog->relay.release()->deleteLater();
    // Never inside show(): the answer comes from the loop, on the UI thread.
    _uiThread.post([onAnswer = std::move(dialog->onAnswer), answer = std::move(answer)] { onAnswer(answer); });
  }

  toolkit::async::Executor& _uiThread;
  QDBusConnection _bus;
  std::vector<std::shared_ptr<OpenDialog>> _open;
  // The owner of the calls' watchers: a reply that comes after the port went finds nobody.
  QObject _context;
};

}  // namespace

std::unique_ptr<SaveDialogPort> makePortalSaveDialogPort(toolkit::async::Executor& uiThread,
                                                         const std::string& busAddress) {
  const QString name = nextName("korvel-portal-");
  QDBusConnection bus = busAddress.empty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                                           : QDBusConnection::connectToBus(QString::fromStdString(busAddress), name);
  // The bus is asked for the portal only when connected. On either failure no port exists to close
  // the named connection, so it is closed here.
  if (!bus.isConnected() || !portalThere(bus)) {
    QDBusConnection::disconnectFromBus(name);
    return nullptr;
  }
  return std::make_unique<PortalSaveDialogPort>(uiThread, std::move(bus));
}

}  // namespace korvel::platform::win
