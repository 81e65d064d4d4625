// Notifications on a desktop that keeps them for the application: where the session bus has
// org.gtk.Notifications, the program's notifications go there under its app id, a press
// reaches the program once through its application service, and scheduling, withdrawal and
// ids work as with the freedesktop service, which stays the form everywhere else.

#include <gtest/gtest.h>

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusPendingCall>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/time/virtual_clock.h"
#include "platform/plugins/common/testing/private_bus.h"
#include "platform/plugins/local_notifications/application_service.h"
#include "platform/plugins/local_notifications/launch_details.h"
#include "platform/plugins/local_notifications/make_local_notifications.h"
#include "platform/plugins/local_notifications/testing/fake_gtk_notification_server.h"
#include "platform/plugins/local_notifications/testing/fake_notification_server.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "testing/support/peer.h"

namespace korvel::plugins {
namespace {

using testing::application;
using testing::FakeGtkNotificationServer;
using testing::FakeNotificationServer;
using testing::PrivateBus;
using testing::pumpFor;
using testing::pumpUntil;

// Written out rather than taken from kApplicationBusName, so a change of that constant shows up as
// a failure here.
const QString kAppId = QStringLiteral("app.korvelvpn");

// The text that the desktop stores with a notification and hands back on a press. For a response
// without such a text, value() throws and the test fails there.
QString launchText(const NotificationResponse& response) {
  return QString::fromStdString(notificationLaunchText(response).value());
}

// The freedesktop service runs in each test, while the GTK one starts only where a test calls
// gtk.start. With both fakes recording, a test can see which of the two the factory chose and that
// the other got nothing.
class GtkNotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    if (!bus.start()) KORVEL_PEER_UNAVAILABLE("dbus-daemon did not start a private bus");
    static std::atomic<int> counter{0};
    host = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(bus.address, QStringLiteral("gtk-desktop-%1").arg(++counter)));
    ASSERT_TRUE(host->isConnected());
    ASSERT_TRUE(legacy.start(*host));
  }
  // The client goes before the services it talks to, and both fakes stop before their shared
  // connection is closed. The host is null when no private bus came up.
  void TearDown() override {
    notifications.reset();
    gtk.stop();
    legacy.stop();
    if (host) QDBusConnection::disconnectFromBus(host->name());
  }

  // The service is chosen in here, so a test has to start gtk before calling this. The old client
  // is dropped first because it may own the program's bus name; while it did, the new one could
  // not claim the name and would fall back to the freedesktop service.
  void make(FreedesktopNotificationSettings settings = {}) {
    settings.busAddress = bus.address.toStdString();
    notifications.reset();
    notifications = makeLocalNotifications(executor, std::move(settings));
    ASSERT_TRUE(notifications);
    auto initialized = notifications->initialize({}, [this](const NotificationResponse& r) { responses.push_back(r); });
    ASSERT_TRUE(settle(std::move(initialized)));
  }

  // Runs the bus and the executor's ready work until done() holds.
  bool pump(const std::function<bool()>& done) {
    // The executor runs nothing by itself, so a bare pumpUntil would leave its work undone.
    // Virtual time stands still here; only executor.advance moves it.
    return pumpUntil([&] {
      executor.runUntilIdle();
      return done();
    });
  }
  // A future without a value is only waited for, since there is nothing to return.
  template <class T>
  T settle(toolkit::async::Future<T> f) {
    EXPECT_TRUE(pump([&] { return f.isReady(); }));
    if constexpr (!std::is_void_v<T>) return f.value();
  }
  bool show(NotificationRequest request) {
    auto shown = notifications->show(std::move(request));
    EXPECT_TRUE(pump([&] { return shown.isReady(); }));
    return shown.isReady() && shown.error() == nullptr;
  }
  // Taken by value so that the result of gtk.press can be passed in directly; copies of a
  // QDBusPendingCall refer to the same call, so the copy sees the reply.
  bool replied(QDBusPendingCall call) {
    if (!pump([&] { return call.isFinished(); })) return false;
    return !call.isError();
  }

  // The clock, the executor and the scope build on one another in this order and are destroyed in
  // reverse. The client is declared after them and so goes before the executor it uses.
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor executor{clock};
  toolkit::async::Executor::Scope scope{executor};
  PrivateBus bus;
  std::unique_ptr<QDBusConnection> host;
  FakeGtkNotificationServer gtk;
  FakeNotificationServer legacy;
  std::shared_ptr<LocalNotifications> notifications;
  std::vector<NotificationResponse> responses;
};

TEST_F(GtkNotificationsTest, TheDesktopGetsTheNotificationsUnderTheAppIdAndAPressReachesTheRunningProgramOnce) {
  ASSERT_TRUE(gtk.start(*host));
  make();
  EXPECT_TRUE(notifications->supported());
  ASSERT_TRUE(show({.id = 92010, .title = "KorvelVPN", .body = "Connected <b>now</b>", .payload = "home"}));
  ASSERT_TRUE(show({.id = 41001,
                    .title = "Renew",
                    .body = "Your service ends soon",
                    .payload = "reminder-owner:7|service_renewal:9",
                    .button = NotificationButton{"Pay", "service_renewal:9"}}));
  ASSERT_TRUE(show({.id = 92010, .title = "KorvelVPN", .body = "Disconnected", .payload = "home"}));
  EXPECT_TRUE(legacy.calls.empty()) << "one form only";

  ASSERT_EQ(gtk.calls.size(), 3u);
  const NotificationResponse body{92010, std::nullopt, "home"};
  const NotificationResponse button{41001, "service_renewal:9", "reminder-owner:7|service_renewal:9",
                                    NotificationResponseType::selectedAction};
  const FakeGtkNotificationServer::Added& first = gtk.calls[0];
  EXPECT_EQ(first.appId, kAppId);
  EXPECT_EQ(first.id, "92010");
  EXPECT_EQ(first.notification.title, "KorvelVPN");
  EXPECT_EQ(first.notification.body, "Connected <b>now</b>") << "the body is plain text here";
  EXPECT_EQ(first.notification.defaultAction, "app.notification");
  EXPECT_EQ(first.notification.defaultTarget, QVariant(launchText(body)));
  EXPECT_TRUE(first.notification.buttons.empty());
  const FakeGtkNotificationServer::Added& second = gtk.calls[1];
  // The body of a notification with a button still has a target without an action, so a click
  // beside the button does not count as pressing it.
  EXPECT_EQ(second.notification.defaultTarget,
            QVariant(launchText({41001, std::nullopt, "reminder-owner:7|service_renewal:9"})));
  ASSERT_EQ(second.notification.buttons.size(), 1u);
  EXPECT_EQ(second.notification.buttons[0].label, "Pay");
  EXPECT_EQ(second.notification.buttons[0].action, "app.notification");
  EXPECT_EQ(second.notification.buttons[0].target, QVariant(launchText(button)));
  // Three calls leave two entries: here the client sends its own id as text, "92010" both times,
  // and the desktop does the replacing. No id from the desktop has to be remembered.
  EXPECT_EQ(gtk.shown.size(), 2u) << "the same id replaces the notification";
  EXPECT_EQ(gtk.calls[2].notification.body, "Disconnected");
  // The ids come back in ascending order, although 92010 was shown first.
  EXPECT_EQ(settle(notifications->deliveredIds()), (std::vector<int>{41001, 92010}));

  // The desktop hands each press to the program through its bus name, once.
  ASSERT_TRUE(replied(gtk.press(kAppId, "41001", 0)));
  ASSERT_TRUE(pump([&] { return responses.size() == 1; }));
  ASSERT_TRUE(replied(gtk.press(kAppId, "92010")));
  ASSERT_TRUE(pump([&] { return responses.size() == 2; }));
  // Gives a second delivery of the same press time to arrive. The whole list is compared
  // afterwards, so a duplicate or a wrong order would fail.
  pumpFor(100);
  executor.runUntilIdle();
  EXPECT_EQ(responses, (std::vector<NotificationResponse>{button, body}));
  // Presses taken while the program runs do not become its launch, even though they come in by the
  // same route.
  EXPECT_EQ(settle(notifications->launchDetails()), std::nullopt) << "nothing started this run";
}

TEST_F(GtkNotificationsTest, AScheduledNotificationGoesOutOnTimeAndCancelWithdrawsItByItsId) {
  ASSERT_TRUE(gtk.start(*host));
  make();
  const time::WallTime now = executor.clock().wallNow();
  settle(notifications->scheduleAt({.id = 41005, .title = "later", .body = "b", .payload = "p5"},
                                   now + std::chrono::hours(1)));
  settle(notifications->scheduleAt({.id = 41006, .title = "due", .body = "b", .payload = "p6"},
                                   now - std::chrono::seconds(1)));
  // Set for the same moment as 41005, so that when the time comes one goes out and the cancelled
  // one must not.
  settle(notifications->scheduleAt({.id = 41007, .title = "dropped", .body = "b", .payload = "p7"},
                                   now + std::chrono::hours(1)));
  // Delivered once the desktop answered.
  ASSERT_TRUE(pump([&] { return settle(notifications->deliveredIds()) == std::vector<int>{41006}; }));
  ASSERT_EQ(gtk.calls.size(), 1u);
  EXPECT_EQ(gtk.calls[0].notification.title, "due") << "a time that passed shows at once";
  EXPECT_EQ(settle(notifications->pendingIds()), (std::vector<int>{41005, 41007}));

  // Nothing is on the desktop under this id yet. The cancel drops the waiting entry and still
  // sends a withdrawal, which is why 41007 comes first in the list of removals below.
  settle(notifications->cancel(41007));
  // The clock moves 59 minutes and then one more, which makes the full hour. The first step shows
  // that the notification does not go out early, the second that it goes out on time.
  executor.advance(std::chrono::minutes(59));
  pumpFor(50);
  EXPECT_EQ(gtk.calls.size(), 1u);
  executor.advance(std::chrono::minutes(1));
  ASSERT_TRUE(pump([&] { return gtk.calls.size() == 2; }));
  EXPECT_EQ(gtk.calls[1].notification.title, "later");
  EXPECT_TRUE(settle(notifications->pendingIds()).empty());

  // Withdrawn by app id and id, whatever this run knows of it: one shown now, and one an
  // earlier run left on the desktop.
  gtk.shown[{kAppId, "41999"}] = {};
  settle(notifications->cancel(41006));
  settle(notifications->cancel(41999));
  // Each cancel sends one withdrawal, in the order of the calls, whether or not this client has
  // shown the notification. The freedesktop client differs here and closes only what it knows to
  // be open.
  EXPECT_EQ(gtk.removed, (std::vector<std::pair<QString, QString>>{
                             {kAppId, "41007"}, {kAppId, "41006"}, {kAppId, "41999"}}));
  // The desktop held 41005, 41006 and the planted 41999; two were withdrawn, which leaves 41005.
  EXPECT_EQ(gtk.shown.size(), 1u);
  EXPECT_EQ(settle(notifications->deliveredIds()), (std::vector<int>{41005}));
  pumpFor(50);
  EXPECT_EQ(gtk.calls.size(), 2u) << "the cancelled one never went out";
}

TEST_F(GtkNotificationsTest, ARefusedNotificationFailsTheShow) {
  ASSERT_TRUE(gtk.start(*host));
  make();
  gtk.refuse = true;
  EXPECT_FALSE(show({.id = 92010, .title = "KorvelVPN", .body = "Connected", .payload = "home"}));
  // A refused notification must not be listed as delivered, or the program would take it to be on
  // screen.
  EXPECT_TRUE(settle(notifications->deliveredIds()).empty());
  gtk.refuse = false;
  EXPECT_TRUE(show({.id = 92010, .title = "KorvelVPN", .body = "Connected", .payload = "home"}));
  EXPECT_EQ(settle(notifications->deliveredIds()), (std::vector<int>{92010}));
}

// Without that desktop, or when this process does not own the program's bus name (so a press
// could not reach it), the freedesktop service takes the notifications, tied to the desktop
// entry and with nothing private in them.
TEST_F(GtkNotificationsTest, ElsewhereTheFreedesktopServiceTakesThem) {
  // Each row takes away one of the two conditions for the GTK form. In the second row that desktop
  // does run, so the taken name alone has to turn the choice.
  struct Case {
    const char* what;
    bool gtkDesktop;
    bool nameTaken;
  } cases[] = {{"no such desktop", false, false}, {"the bus name is another's", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.gtkDesktop) {
      ASSERT_TRUE(gtk.start(*host));
    }
    std::shared_ptr<ApplicationService> other;
    // Claims the name before make() looks for it and keeps it until the round ends, since other is
    // declared inside the loop.
    if (c.nameTaken) other = ApplicationService::claim(executor, {.busAddress = bus.address.toStdString()});
    make();
    ASSERT_TRUE(show({.id = 92010, .title = "KorvelVPN", .body = "Connected", .payload = "home"}));
    EXPECT_TRUE(gtk.calls.empty());
    ASSERT_FALSE(legacy.calls.empty());
    // The fake's list grows over both rounds, so the last entry is the one to read.
    const QVariantMap hints = legacy.calls.back().hints;
    // The whole list of keys is compared, so a payload or another private value added as a hint
    // would fail here.
    EXPECT_EQ(hints.keys(), QStringList{kDesktopEntryHint});
    EXPECT_EQ(hints.value(kDesktopEntryHint).toString(), kAppId);
    // The client is dropped before its desktop stops, as in TearDown. The stop also runs in the
    // round that never started gtk.
    notifications.reset();
    gtk.stop();
  }
}

}  // namespace
}  // namespace korvel::plugins
