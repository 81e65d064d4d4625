/*
 * Runs the portal's save port against a fake file chooser on a private bus, so that real D-Bus
 * messages are exchanged without a desktop. The fake takes SaveFile, replies with the request path
 * and, 20 ms later, sends the Response that stands for the user's choice. Port and fake share the
 * test's thread, so showAndWait() has to pump the event loop for either to move. Tests steer the
 * fake through user and typedName, and read back options and opened.
 */
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVirtualObject>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/plugins/common/testing/private_bus.h"
#include "platform/toolkit/async/qt_executor.h"
#include "platform/win/dialogs/portal_save_dialog.h"
#include "platform/win/dialogs/save_dialog_port.h"
#include "testing/support/peer.h"

namespace korvel::platform::win {
namespace {

using plugins::testing::application;
using plugins::testing::PrivateBus;
using plugins::testing::pumpUntil;

// The desktop portal's file chooser, with the test as its user: the dialog opens, the user
// types `typedName` into the name field in `folder` and presses Save (or Cancel), later.
class FakeFileChooser final : public QDBusVirtualObject {
 public:
  enum class User { save, cancel, refuse };

  QString introspect(const QString&) const override { return {}; }
  // Returning true tells Qt that the message was handled, so each such path sends its own reply
  // first.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != QLatin1String(kFileChooserInterface) || message.member() != "SaveFile") return false;
    // The third SaveFile argument, after the parent window and the title.
    options = qdbus_cast<QVariantMap>(message.arguments().value(2));
    ++opened;
    if (user == User::refuse) {
      // No Response follows a refusal: the port has to finish from the error reply alone.
      connection.send(message.createErrorReply("org.freedesktop.portal.Error.NotAllowed", "not allowed"));
      return true;
    }
    // Follows the port's own rule, :1.7 to 1_7, so the port finds the path it already listens on
    // and does not subscribe again.
    QString sender = message.service().mid(1);
    sender.replace('.', '_');
    const QString handle =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, options.value("handle_token").toString());
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(handle))));
    // A copy for the timer, which fires after this call and its reference parameter are gone.
    QDBusConnection bus = connection;
    QTimer::singleShot(20, [this, bus, handle]() mutable {
      auto response = QDBusMessage::createSignal(handle, kPortalRequestInterface, "Response");
      const QString typed = typedName.isEmpty() ? options.value("current_name").toString() : typedName;
      QVariantMap results;
      results.insert("uris", QStringList{QUrl::fromLocalFile(folder + "/" + typed).toString()});
      // A cancelled dialog still carries a URI here, so the cancel case also shows that the port
      // heeds the code before the results.
      response << uint(user == User::save ? 0 : 1) << results;
      bus.send(response);
    });
    return true;
  }

  User user = User::save;
  QString folder;
  QString typedName;
  QVariantMap options;
  // Counts the SaveFile calls, refused ones included.
  int opened = 0;
};

class PortalSaveDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!bus.start()) KORVEL_PEER_UNAVAILABLE("dbus-daemon did not start");
    // The fake has a connection of its own, apart from the one the port opens, so the messages
    // really cross the bus.
    desktop = QDBusConnection::connectToBus(bus.address, "fake-portal");
    ASSERT_TRUE(desktop.isConnected());
    ASSERT_TRUE(desktop.registerVirtualObject(kPortalPath, &chooser, QDBusConnection::SingleNode));
    // The name is taken last: once it has an owner a port may call, and the object must be there
    // by then.
    ASSERT_TRUE(desktop.registerService(kPortalService));
    chooser.folder = QString::fromStdString(dir.string());
  }
  void TearDown() override {
    desktop.unregisterObject(kPortalPath);
    QDBusConnection::disconnectFromBus("fake-portal");
    std::filesystem::remove_all(dir);
  }

  SaveDialogAnswer showAndWait(SaveDialogPort& port, SaveDialogRequest request) {
    std::optional<SaveDialogAnswer> answer;
    port.show(request, [&](SaveDialogAnswer a) { answer = std::move(a); });
    EXPECT_FALSE(answer.has_value()) << "answered inside show()";
    EXPECT_TRUE(pumpUntil([&] { return answer.has_value(); }));
    // No test here expects error 0, so a dialog that was never answered also fails the caller's
    // comparison.
    return answer.value_or(SaveDialogAnswer::error(0));
  }

  QCoreApplication& app = application();
  PrivateBus bus;
  // Invalid until SetUp() has a running bus and its address.
  QDBusConnection desktop{QString()};
  FakeFileChooser chooser;
  toolkit::async::QtExecutor uiThread;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "korvel-portal-dialog";
};

TEST_F(PortalSaveDialogTest, TheUsersChoiceIsThePathTheExportWritesTo) {
  // The port's blocking look-up is answered by the bus daemon, not by the fake, so it cannot stall
  // on this thread.
  auto port = makeLinuxSaveDialogPort(uiThread, bus.address.toStdString());
  chooser.typedName = "march report.txt";
  const auto answer = showAndWait(*port, SaveDialogRequest{.suggestedName = "report.txt"});
  EXPECT_EQ(chooser.options.value("current_name").toString(), "report.txt");
  EXPECT_EQ(answer, SaveDialogAnswer::chosen((dir / "march report.txt").string()));

  // The suggested name kept as it was.
  chooser.typedName.clear();
  // With typedName empty the fake returns current_name, as a user does who only presses Save.
  EXPECT_EQ(showAndWait(*port, SaveDialogRequest{.suggestedName = "logs.zip"}),
            SaveDialogAnswer::chosen((dir / "logs.zip").string()));
  EXPECT_EQ(chooser.opened, 2);
}

TEST_F(PortalSaveDialogTest, CancelRefusalAndATooSmallBufferAreTold) {
  auto port = makeLinuxSaveDialogPort(uiThread, bus.address.toStdString());
  struct Case {
    const char* name;
    FakeFileChooser::User user;
    std::size_t nameBufferChars;
    SaveDialogAnswer expected;
  };
  // In the last case the folder's own name, korvel-portal-dialog, already has 20 characters, so no
  // path in it fits a buffer of 8.
  const Case cases[] = {
      {"the user cancels", FakeFileChooser::User::cancel, 32768, SaveDialogAnswer::cancelled()},
      {"the portal refuses", FakeFileChooser::User::refuse, 32768, SaveDialogAnswer::error(kSaveDialogUnavailable)},
      {"the path is longer than the buffer", FakeFileChooser::User::save, 8,
       SaveDialogAnswer::error(kSaveDialogBufferTooSmall)},
  };
  for (const auto& c : cases) {
    // The cases share one port, which also shows that a finished dialog leaves nothing behind that
    // disturbs the next.
    chooser.user = c.user;
    EXPECT_EQ(showAndWait(*port, SaveDialogRequest{.suggestedName = "a.txt", .nameBufferChars = c.nameBufferChars}),
              c.expected)
        << c.name;
  }
}

TEST_F(PortalSaveDialogTest, WithoutAPortalThereIsNone) {
  // The fake's object stays registered; without the service name the look-up must still say that
  // no portal is there.
  desktop.unregisterService(kPortalService);
  EXPECT_EQ(makePortalSaveDialogPort(uiThread, bus.address.toStdString()), nullptr);
  auto port = makeLinuxSaveDialogPort(uiThread, bus.address.toStdString());
  // The fallback is the toolkit's dialog, and this test has no window to show it in, hence 0xFFFF.
  EXPECT_EQ(showAndWait(*port, SaveDialogRequest{}), SaveDialogAnswer::error(kSaveDialogUnavailable));
  EXPECT_EQ(chooser.opened, 0);
}

}  // namespace
}  // namespace korvel::platform::win
