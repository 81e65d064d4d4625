#include "platform/plugins/local_notifications/freedesktop_notifications.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/plugins/local_notifications/make_local_notifications.h"
#include "platform/plugins/local_notifications/sim_local_notifications.h"
#include "platform/plugins/common/testing/private_bus.h"
#include "platform/toolkit/async/qt_executor.h"
#include "testing/support/peer.h"

namespace korvel::plugins {
namespace {

using testing::application;
using testing::PrivateBus;
using testing::pumpFor;
using testing::pumpUntil;

// The desktop's side: a notification server that records Notify calls and answers ids.
class FakeNotificationServer final : public QDBusVirtualObject {
 public:
  struct Call {
    QString appName;
    uint replacesId = 0;
    QString summary;
    QString body;
    QStringList actions;
  };

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != "Notify") return false;
    const QList<QVariant> a = message.arguments();
    if (refuse) {
      connection.send(message.createErrorReply("org.freedesktop.Notifications.Error.Refused", "refused"));
      return true;
    }
    Call call{a.value(0).toString(), a.value(1).toUInt(), a.value(3).toString(), a.value(4).toString(),
              a.value(5).toStringList()};
    const uint id = call.replacesId != 0 ? call.replacesId : ++_next;
    calls.push_back(call);
    connection.send(message.createReply(QVariant::fromValue(id)));
    return true;
  }

  std::vector<Call> calls;
  bool refuse = false;

 private:
  uint _next = 100;
};

class FreedesktopNotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    executor = std::make_unique<toolkit::async::QtExecutor>();
    if (!bus.start()) KORVEL_PEER_UNAVAILABLE("dbus-daemon did not start a private bus");
    host = connect("fake-desktop");
    ASSERT_TRUE(host->isConnected());
  }
  void TearDown() override {
    notifications.reset();
    for (auto* c : {host.get(), stranger.get()}) {
      if (c == nullptr) continue;
      c->unregisterService(kNotificationsService);
      c->unregisterObject(kNotificationsPath);
      QDBusConnection::disconnectFromBus(c->name());
    }
    pumpFor(20);
  }

  std::unique_ptr<QDBusConnection> connect(const char* name) {
    static std::atomic<int> counter{0};
    return std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(bus.address, QStringLiteral("%1-%2").arg(name).arg(++counter)));
  }

  void startServer() {
    ASSERT_TRUE(host->registerVirtualObject(kNotificationsPath, &server, QDBusConnection::SingleNode));
    ASSERT_TRUE(host->registerService(kNotificationsService));
  }

  void connectNotifications() {
    notifications = connectFreedesktopNotifications(*executor, {.busAddress = bus.address.toStdString()});
    ASSERT_TRUE(notifications);
    notifications->setTapListener([this](const LocalNotificationTap& tap) { taps.push_back(tap); });
  }

  bool show(int id, const char* title, const char* body, const char* payload) {
    auto shown = notifications->show(id, title, body, payload);
    EXPECT_TRUE(pumpUntil([&] { return shown.isReady(); }));
    return shown.isReady() && shown.error() == nullptr;
  }

  static void emitAction(QDBusConnection& from, uint desktopId, const char* action = kDefaultNotificationAction) {
    QDBusMessage signal =
        QDBusMessage::createSignal(kNotificationsPath, kNotificationsInterface, QStringLiteral("ActionInvoked"));
    signal << desktopId << QString::fromLatin1(action);
    from.send(signal);
  }

  std::unique_ptr<toolkit::async::QtExecutor> executor;
  PrivateBus bus;
  std::unique_ptr<QDBusConnection> host;
  std::unique_ptr<QDBusConnection> stranger;
  FakeNotificationServer server;
  std::shared_ptr<LocalNotifications> notifications;
  std::vector<LocalNotificationTap> taps;
};

TEST_F(FreedesktopNotificationsTest, WithoutTheServiceOrABusTheFactoryFallsBackToTheStandIn) {
  EXPECT_FALSE(connectFreedesktopNotifications(*executor, {.busAddress = bus.address.toStdString()}));
  std::shared_ptr<LocalNotifications> made = makeLocalNotifications(*executor, {.busAddress = bus.address.toStdString()});
  ASSERT_TRUE(made);
  EXPECT_NE(dynamic_cast<SimLocalNotifications*>(made.get()), nullptr);
  EXPECT_FALSE(made->supported());
  QTemporaryDir nowhere;
  const std::string missing = "unix:path=" + nowhere.filePath("no-bus").toStdString();
  EXPECT_FALSE(connectFreedesktopNotifications(*executor, {.busAddress = missing}));

  startServer();
  made = makeLocalNotifications(*executor, {.busAddress = bus.address.toStdString()});
  ASSERT_TRUE(made);
  EXPECT_EQ(dynamic_cast<SimLocalNotifications*>(made.get()), nullptr);
  EXPECT_TRUE(made->supported());
}

TEST_F(FreedesktopNotificationsTest, NotifiesUnderTheAppsNameAndReplacesTheOneWithTheSameId) {
  startServer();
  connectNotifications();
  ASSERT_TRUE(show(92010, "KorvelVPN", "Connected", "home"));
  ASSERT_TRUE(show(42000, "Inbox", "A new message", "inbox"));
  ASSERT_TRUE(show(92010, "KorvelVPN", "Disconnected", "home"));
  ASSERT_EQ(server.calls.size(), 3u);
  EXPECT_EQ(server.calls[0].appName.toStdString(), "KorvelVPN");
  EXPECT_EQ(server.calls[0].summary.toStdString(), "KorvelVPN");
  EXPECT_EQ(server.calls[0].body.toStdString(), "Connected");
  EXPECT_EQ(server.calls[0].replacesId, 0u);
  EXPECT_TRUE(server.calls[0].actions.contains("default"));
  EXPECT_EQ(server.calls[1].replacesId, 0u) << "another id is another notification";
  EXPECT_EQ(server.calls[2].replacesId, 101u) << "the desktop's id of the first one";
}

TEST_F(FreedesktopNotificationsTest, AClickComesBackAsATapWithPayloadAndId) {
  startServer();
  connectNotifications();
  ASSERT_TRUE(show(92010, "KorvelVPN", "Connected", "vpn_status"));
  ASSERT_TRUE(show(42000, "Inbox", "A new message", "inbox"));
  emitAction(*host, 102);
  ASSERT_TRUE(pumpUntil([&] { return !taps.empty(); }));
  EXPECT_EQ(taps, (std::vector<LocalNotificationTap>{{"inbox", 42000}}));

  // Another action, an unknown id, and the same signal from someone who is not the
  // service: none is a tap.
  emitAction(*host, 101, "dismiss");
  emitAction(*host, 999);
  stranger = connect("stranger");
  ASSERT_TRUE(stranger->isConnected());
  emitAction(*stranger, 101);
  pumpFor(200);
  EXPECT_EQ(taps.size(), 1u);

  emitAction(*host, 101);
  ASSERT_TRUE(pumpUntil([&] { return taps.size() == 2; }));
  EXPECT_EQ(taps[1], (LocalNotificationTap{"vpn_status", 92010}));
}

TEST_F(FreedesktopNotificationsTest, ARefusedNotificationFailsTheShow) {
  startServer();
  connectNotifications();
  server.refuse = true;
  EXPECT_FALSE(show(92010, "KorvelVPN", "Connected", "home"));
  server.refuse = false;
  EXPECT_TRUE(show(92010, "KorvelVPN", "Connected", "home"));
  EXPECT_EQ(server.calls.back().replacesId, 0u) << "nothing was on screen";
}

}  // namespace
}  // namespace korvel::plugins
