/*
 * Runs the freedesktop notification client against a fake desktop service on a private D-Bus
 * daemon, with both sides in one process. A test starts the fake, connects a client, and then
 * shows, schedules or cancels notifications; the fake records the calls, and the signals it sends
 * come back to the client as responses. Messages move only while the Qt event loop runs, so the
 * tests wait by pumping it. The executor follows real time here, which is why scheduling is tried
 * with times an hour away or already past instead of waiting for a timer.
 */
#include "platform/plugins/local_notifications/freedesktop_notifications.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/plugins/common/testing/private_bus.h"
#include "platform/plugins/local_notifications/make_local_notifications.h"
#include "platform/plugins/local_notifications/sim_local_notifications.h"
#include "platform/plugins/local_notifications/testing/fake_notification_server.h"
#include "platform/toolkit/async/qt_executor.h"
#include "testing/support/peer.h"

namespace korvel::plugins {
namespace {

using testing::application;
using testing::FakeNotificationServer;
using testing::PrivateBus;
using testing::pumpFor;
using testing::pumpUntil;

// The bus comes up without a notification service, because one test needs it that way. The others
// call startServer first and connectNotifications second, since connecting fails while no service
// is there.
class FreedesktopNotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    // Held by pointer so that it can be made after application(); a plain member would be built
    // before SetUp runs.
    executor = std::make_unique<toolkit::async::QtExecutor>();
    if (!bus.start()) KORVEL_PEER_UNAVAILABLE("dbus-daemon did not start a private bus");
    host = connect("fake-desktop");
    ASSERT_TRUE(host->isConnected());
  }
  // The client goes first, while the service and the bus it talks to still exist. The stranger is
  // null in the tests that do not connect one. The short pump at the end lets the loop handle what
  // the disconnects left queued before the executor and the bus are destroyed.
  void TearDown() override {
    notifications.reset();
    server.stop();
    for (auto* c : {host.get(), stranger.get()}) {
      if (c != nullptr) QDBusConnection::disconnectFromBus(c->name());
    }
    pumpFor(20);
  }

  // A name used twice would give back the earlier connection, so the counter, shared by the tests
  // of this process, sets them apart: "fake-desktop-1", then "stranger-2".
  std::unique_ptr<QDBusConnection> connect(const char* name) {
    static std::atomic<int> counter{0};
    return std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(bus.address, QStringLiteral("%1-%2").arg(name).arg(++counter)));
  }

  void startServer() { ASSERT_TRUE(server.start(*host)); }

  // Uses EXPECT because GoogleTest's ASSERT macros return without a value and do not compile in a
  // function that returns one. It also works for futures without a value, such as those of cancel
  // and scheduleAt.
  template <class T>
  T settle(toolkit::async::Future<T> f) {
    EXPECT_TRUE(pumpUntil([&] { return f.isReady(); }));
    return f.value();
  }

  // Each call makes a new client and lets go of the one before, while responses keeps what it has
  // gathered. The client asks the service for its capabilities during initialize, so this waits
  // for the answer before a test shows anything.
  void connectNotifications(FreedesktopNotificationSettings settings = {}) {
    settings.busAddress = bus.address.toStdString();
    notifications = connectFreedesktopNotifications(*executor, std::move(settings));
    ASSERT_TRUE(notifications);
    ASSERT_TRUE(settle(notifications->initialize({}, [this](const NotificationResponse& r) { responses.push_back(r); })));
  }

  // False with no other failure means that the desktop refused the notification. A show that does
  // not finish in time fails the test through the EXPECT as well.
  bool show(NotificationRequest request) {
    auto shown = notifications->show(std::move(request));
    EXPECT_TRUE(pumpUntil([&] { return shown.isReady(); }));
    return shown.isReady() && shown.error() == nullptr;
  }
  bool show(int id, const char* title, const char* body, const char* payload) {
    return show({.id = id, .title = title, .body = body, .payload = payload});
  }

  std::unique_ptr<toolkit::async::QtExecutor> executor;
  PrivateBus bus;
  std::unique_ptr<QDBusConnection> host;
  // Set only in the test that sends a signal from someone other than the service.
  std::unique_ptr<QDBusConnection> stranger;
  FakeNotificationServer server;
  std::shared_ptr<LocalNotifications> notifications;
  std::vector<NotificationResponse> responses;
};

TEST_F(FreedesktopNotificationsTest, WithoutTheServiceOrABusTheFactoryFallsBackToTheStandIn) {
  // The bus is there but nobody offers the service, so the direct way gives null, while the
  // factory still returns an object that answers false to supported().
  EXPECT_FALSE(connectFreedesktopNotifications(*executor, {.busAddress = bus.address.toStdString()}));
  std::shared_ptr<LocalNotifications> made = makeLocalNotifications(*executor, {.busAddress = bus.address.toStdString()});
  ASSERT_TRUE(made);
  EXPECT_FALSE(made->supported()) << "the stand-in";
  EXPECT_FALSE(settle(made->initialize({}, nullptr))) << "no permission without a service";
  // The folder exists but holds no socket of that name, so the address is well formed and the
  // connection fails.
  QTemporaryDir nowhere;
  const std::string missing = "unix:path=" + nowhere.filePath("no-bus").toStdString();
  EXPECT_FALSE(connectFreedesktopNotifications(*executor, {.busAddress = missing}));

  startServer();
  made.reset();
  made = makeLocalNotifications(*executor, {.busAddress = bus.address.toStdString()});
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->supported()) << "the desktop's service";
}

TEST_F(FreedesktopNotificationsTest, InitializationTakesOnlyWhenTheServiceAnswersItsCapabilities) {
  startServer();
  server.refuseCapabilities = true;
  std::shared_ptr<LocalNotifications> n =
      connectFreedesktopNotifications(*executor, {.busAddress = bus.address.toStdString()});
  ASSERT_TRUE(n);
  EXPECT_FALSE(settle(n->initialize({}, nullptr)));
  server.refuseCapabilities = false;
  // The same client may try again after a refusal. The count of two shows that the failure was not
  // kept and the service was asked a second time.
  EXPECT_TRUE(settle(n->initialize({}, nullptr)));
  EXPECT_EQ(server.capabilityCalls, 2);
}

TEST_F(FreedesktopNotificationsTest, NotifiesUnderTheAppsNameAndReplacesTheOneWithTheSameId) {
  startServer();
  connectNotifications();
  ASSERT_TRUE(show(92010, "KorvelVPN", "Connected", "home"));
  ASSERT_TRUE(show(42000, "Inbox", "A new message", "inbox"));
  // Each show returns after the desktop has answered, so by now the client knows the id the
  // desktop gave the first 92010 and can name it for replacement.
  ASSERT_TRUE(show(92010, "KorvelVPN", "Disconnected", "home"));
  ASSERT_EQ(server.calls.size(), 3u);
  EXPECT_EQ(server.calls[0].appName.toStdString(), "KorvelVPN");
  EXPECT_EQ(server.calls[0].summary.toStdString(), "KorvelVPN");
  EXPECT_EQ(server.calls[0].body.toStdString(), "Connected");
  // In this protocol a zero stands for a new notification, and another value names the one on
  // screen to be replaced.
  EXPECT_EQ(server.calls[0].replacesId, 0u);
  EXPECT_EQ(server.calls[0].actions, (QStringList{"default", "Open"})) << "no button: the default action alone";
  // The desktop ties each notification to the program's desktop entry; no hint of our own.
  for (const auto& call : server.calls) {
    EXPECT_EQ(call.hints.value(kDesktopEntryHint).toString().toStdString(), "app.korvelvpn");
    // Compares the whole list of keys, so an added hint of whatever kind fails here.
    EXPECT_EQ(call.hints.keys(), QStringList{kDesktopEntryHint});
  }
  EXPECT_EQ(server.calls[1].replacesId, 0u) << "another id is another notification";
  // The fake numbers its notifications from 101, so 92010 became 101 and 42000 became 102. The
  // client has to keep this mapping, because its own ids mean nothing to the desktop.
  EXPECT_EQ(server.calls[2].replacesId, 101u) << "the desktop's id of the first one";
}

// Titles and bodies come from the server. A desktop that reads markup in bodies gets the body
// escaped, so a tag or link in it shows as written; one that reads none gets it as it is. The
// summary is plain text everywhere.
TEST_F(FreedesktopNotificationsTest, ABodyWithMarkupReachesAMarkupDesktopAsPlainText) {
  const std::string title = R"(Offer <b>50%</b> & more)";
  const std::string body = R"(Tap <a href="https://h.test/x">here</a> & <img src="x.png"/> it's "free")";
  // The five characters with a meaning in markup, the apostrophe among them, each become an entity
  // exactly once; the ampersands that begin those entities are not escaped again.
  const std::string escaped =
      "Tap &lt;a href=&quot;https://h.test/x&quot;&gt;here&lt;/a&gt; &amp; &lt;img src=&quot;x.png&quot;/&gt; "
      "it&apos;s &quot;free&quot;";
  struct Case {
    const char* desktop;
    QStringList capabilities;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"reads body markup", {"actions", "body", "body-markup", "body-hyperlinks", "body-images"}, escaped},
      {"reads no markup", {"actions", "body"}, body},
  };
  startServer();
  for (const Case& c : cases) {
    // Has to be set before the client connects, since initialize is where it asks what the desktop
    // can do.
    server.capabilities = c.capabilities;
    connectNotifications();
    ASSERT_TRUE(show({.id = 42000, .title = title, .body = body, .payload = "home"})) << c.desktop;
    // The fake's list grows over both rounds, so the last entry is the one that belongs to this
    // round.
    EXPECT_EQ(server.calls.back().body.toStdString(), c.body) << c.desktop;
    EXPECT_EQ(server.calls.back().summary.toStdString(), title) << c.desktop;
  }
}

TEST_F(FreedesktopNotificationsTest, AClickOrTheButtonComesBackAsAResponseOnlyFromTheService) {
  startServer();
  connectNotifications();
  ASSERT_TRUE(show(92010, "KorvelVPN", "Connected", "vpn_status"));
  ASSERT_TRUE(show({.id = 41001,
                    .title = "Renew",
                    .body = "Your service ends soon",
                    .payload = "reminder-owner:7|service_renewal:9",
                    .button = NotificationButton{"Pay", "reminder-owner:7|service_renewal:9"}}));
  // The key of a button carries the whole response: the application's action, two colons, then the
  // same JSON text a launch is read from. A desktop that hands back the key thereby hands back the
  // id, the action and the payload.
  const QString button =
      R"(app.notification::{"id":41001,"action":"reminder-owner:7|service_renewal:9",)"
      R"("payload":"reminder-owner:7|service_renewal:9","type":"action"})";
  EXPECT_EQ(server.calls[1].actions, (QStringList{"default", "Open", button, "Pay"}));

  // The renewal notification was shown second, so the desktop knows it as 102.
  server.invoke(102, button);
  ASSERT_TRUE(pumpUntil([&] { return !responses.empty(); }));
  EXPECT_EQ(responses[0], (NotificationResponse{41001, "reminder-owner:7|service_renewal:9",
                                                "reminder-owner:7|service_renewal:9",
                                                NotificationResponseType::selectedAction}));

  // A button the first one has not, an unknown action or id, and the same signal from
  // someone who is not the service: none is a response.
  server.invoke(101, button);
  server.invoke(101, "korvel-button");
  server.invoke(101, "dismiss");
  server.invoke(999);
  // The forged signal has the right path, interface and member and names a click on 101, which is
  // on screen. Only its sender differs from a real one, so the sender has to be what the client
  // checks.
  stranger = connect("stranger");
  ASSERT_TRUE(stranger->isConnected());
  QDBusMessage forged =
      QDBusMessage::createSignal(kNotificationsPath, kNotificationsInterface, QStringLiteral("ActionInvoked"));
  forged << 101u << QStringLiteral("default");
  stranger->send(forged);
  // That nothing arrives cannot be waited for, so the loop runs for 200 ms to let a stray response
  // show up before the count is checked.
  pumpFor(200);
  EXPECT_EQ(responses.size(), 1u);

  // The same click from the real service gets through. This shows that 101 was still open and the
  // client listening, so the silence before came from the checks.
  server.invoke(101);
  ASSERT_TRUE(pumpUntil([&] { return responses.size() == 2; }));
  EXPECT_EQ(responses[1], (NotificationResponse{92010, std::nullopt, "vpn_status",
                                                NotificationResponseType::selectedNotification}));
}

TEST_F(FreedesktopNotificationsTest, DeliveredIsShownAndNotClosedAndCancelClosesIt) {
  startServer();
  connectNotifications();
  ASSERT_TRUE(show(41001, "a", "b", "p1"));
  ASSERT_TRUE(show(41002, "a", "b", "p2"));
  ASSERT_TRUE(show(41003, "a", "b", "p3"));
  EXPECT_EQ(settle(notifications->deliveredIds()), (std::vector<int>{41001, 41002, 41003}));

  server.close(102);  // the user dismissed it
  // The closing arrives as a signal some time after close returns, so the list is asked again
  // until it has shrunk to two.
  ASSERT_TRUE(pumpUntil([&] { return settle(notifications->deliveredIds()).size() == 2; }));
  settle(notifications->cancel(41003));
  EXPECT_EQ(server.closeCalls, (std::vector<uint>{103}));
  EXPECT_EQ(settle(notifications->deliveredIds()), (std::vector<int>{41001}));
  // The user had already dismissed 41002, so the client knows nothing open under that id and sends
  // no second CloseNotification.
  settle(notifications->cancel(41002));
  EXPECT_EQ(server.closeCalls.size(), 1u) << "nothing on screen to close";

  // A click on a closed one is not reported.
  server.invoke(103);
  // Desktop id 103 belonged to 41003, which the cancel above closed, so the click must find no
  // notification to answer for.
  pumpFor(100);
  EXPECT_TRUE(responses.empty());
}

TEST_F(FreedesktopNotificationsTest, AScheduledNotificationWaitsForItsTimeAndCancellingDropsIt) {
  startServer();
  connectNotifications();
  // Taken from the executor's own clock, so that "an hour ahead" and "a second ago" are measured
  // on the clock the scheduler uses.
  const time::WallTime now = executor->clock().wallNow();
  settle(notifications->scheduleAt({.id = 41005, .title = "later", .body = "b", .payload = "p"},
                                   now + std::chrono::hours(1)));
  settle(notifications->scheduleAt({.id = 41006, .title = "due", .body = "b", .payload = "p"},
                                   now - std::chrono::seconds(1)));
  // Delivered once the desktop answered the Notify.
  ASSERT_TRUE(pumpUntil([&] { return settle(notifications->deliveredIds()) == std::vector<int>{41006}; }));
  ASSERT_EQ(server.calls.size(), 1u);
  EXPECT_EQ(server.calls[0].summary.toStdString(), "due") << "a time that passed shows at once";
  EXPECT_EQ(settle(notifications->pendingIds()), (std::vector<int>{41005}));
  settle(notifications->cancel(41005));
  EXPECT_TRUE(settle(notifications->pendingIds()).empty());
  pumpFor(100);
  EXPECT_EQ(server.calls.size(), 1u);
}

TEST_F(FreedesktopNotificationsTest, ARefusedNotificationFailsTheShow) {
  startServer();
  connectNotifications();
  server.refuse = true;
  EXPECT_FALSE(show(92010, "KorvelVPN", "Connected", "home"));
  server.refuse = false;
  EXPECT_TRUE(show(92010, "KorvelVPN", "Connected", "home"));
  // A refused show must leave no desktop id behind; otherwise the next one under the same id would
  // ask to replace something that never appeared.
  EXPECT_EQ(server.calls.back().replacesId, 0u) << "nothing was on screen";
}

TEST_F(FreedesktopNotificationsTest, TheLaunchResponseIsTheOneTheSettingsCarry) {
  startServer();
  connectNotifications();
  EXPECT_EQ(settle(notifications->launchDetails()), std::nullopt);
  const NotificationResponse launch{41001, std::nullopt, "reminder-owner:7|home",
                                    NotificationResponseType::selectedNotification};
  // The client does not work out the launch itself: it returns what its settings brought, and none
  // when they brought none. A second client is needed because the settings are given when it is
  // made.
  connectNotifications({.launch = launch});
  EXPECT_EQ(settle(notifications->launchDetails()), launch);
}

}  // namespace
}  // namespace korvel::plugins
