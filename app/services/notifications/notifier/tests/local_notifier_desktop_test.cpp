// The notifier over the desktop's notification service on a bus of the test's own, with a
// fake notification server: what reaches the desktop, a click coming back, and the
// withdrawal of the previous account's reminders.

#include <gtest/gtest.h>

#include <QtDBus/QDBusConnection>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/notifications/reminders/reminder_log.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/access_token_of.h"
#include "platform/plugins/common/testing/private_bus.h"
#include "platform/plugins/local_notifications/freedesktop_notifications.h"
#include "platform/plugins/local_notifications/testing/fake_notification_server.h"
#include "platform/toolkit/async/qt_executor.h"
#include "testing/support/peer.h"

namespace korvel::app {
namespace {

using plugins::testing::FakeNotificationServer;
using plugins::testing::pumpFor;
using plugins::testing::pumpUntil;

// The token is replaced before the revision is raised, so code that reacts to the new revision
// already finds the new account.
void signIn(const std::string& owner) {
  MyAPI::accessToken = testing::accessTokenOf(owner);
  MyAPI::accountRevision().raise();
}

class LocalNotifierDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plugins::testing::application();
    Preferences::setStorage(std::make_shared<MemoryPreferencesStorage>());
    if (!bus.start()) KORVEL_PEER_UNAVAILABLE("dbus-daemon did not start a private bus");
    // Qt keeps connections by name and hands back the existing one for a name in use, so the
    // counter gives each setup its own.
    static std::atomic<int> counter{0};
    host = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(bus.address, QStringLiteral("notifier-desktop-%1").arg(++counter)));
    ASSERT_TRUE(host->isConnected());
    ASSERT_TRUE(server.start(*host));
    signIn("acc-a");
    // Called for its side effect: the log's account listener has to be registered before the
    // notifier's.
    ReminderLog::items();
    LocalNotifier::reset();
    std::shared_ptr<plugins::LocalNotifications> desktop =
        plugins::connectFreedesktopNotifications(*executor, {.busAddress = bus.address.toStdString()});
    ASSERT_TRUE(desktop);
    LocalNotifier::configure(desktop);
    ASSERT_TRUE(settled(LocalNotifier::init(
        [this](std::string payload, std::optional<int> id) { tapped.push_back(payload + "#" + std::to_string(*id)); },
        nullptr)));
  }
  // Signing out queues the notifier's account clear. The loop is pumped while the server still
  // runs, so that work can reach it before the notifier is reset and the bus connection goes.
  void TearDown() override {
    MyAPI::accessToken.reset();
    MyAPI::accountRevision().raise();
    pumpFor(50);
    LocalNotifier::reset();
    server.stop();
    if (host) QDBusConnection::disconnectFromBus(host->name());
    pumpFor(20);
    Preferences::setStorage(nullptr);
  }

  // True when the future completed without an error. The value is not looked at, so a Future<bool>
  // holding false also counts as settled.
  template <class T>
  bool settled(const toolkit::async::Future<T>& f) {
    return pumpUntil([&] { return f.isReady(); }) && !f.hasError();
  }

  // Declared ahead of the scope that refers to it, and therefore destroyed after it.
  std::unique_ptr<toolkit::async::QtExecutor> executor = std::make_unique<toolkit::async::QtExecutor>();
  toolkit::async::Executor::Scope current{*executor};
  plugins::testing::PrivateBus bus;
  std::unique_ptr<QDBusConnection> host;
  FakeNotificationServer server;
  std::vector<std::string> tapped;
};

TEST_F(LocalNotifierDesktopTest, AReminderReachesTheDesktopItsClickComesBackAndAnAccountChangeWithdrawsIt) {
  ASSERT_TRUE(settled(LocalNotifier::showNow("Your service ends soon", "Renew", 41234, "service_renewal:77")));
  ASSERT_EQ(server.calls.size(), 1u);
  EXPECT_EQ(server.calls[0].summary.toStdString(), "Renew");
  // Actions travel as a flat list of key and label pairs, so four entries are two actions: the
  // default click at 0 and 1, the button at 2 and 3.
  ASSERT_EQ(server.calls[0].actions.size(), 4);
  EXPECT_EQ(server.calls[0].actions[0], "default");
  EXPECT_TRUE(server.calls[0].actions[2].startsWith("app.notification::")) << "the button names the app's action";
  EXPECT_EQ(server.calls[0].actions[3], "Pay");
  // A reminder's tap counts only with a shown log entry, so the record is awaited before the
  // click.
  ASSERT_TRUE(pumpUntil([] { return !ReminderLog::items().value().empty(); }));

  // The server knows the notification by its own desktop id, not by 41234. The callback still
  // receives the app's id, and the payload without its owner prefix.
  server.invoke(server.calls[0].desktopId, server.calls[0].actions[2]);
  ASSERT_TRUE(pumpUntil([&] { return !tapped.empty(); }));
  EXPECT_EQ(tapped, (std::vector<std::string>{"service_renewal:77#41234"}));

  // The account change queues a clear that cancels tracked, pending and delivered reminders. Their
  // ids are merged in a set, so 41234 is cancelled once and exactly one close call is expected.
  signIn("acc-b");
  ASSERT_TRUE(pumpUntil([&] { return !server.closeCalls.empty(); }));
  EXPECT_EQ(server.closeCalls, (std::vector<uint>{server.calls[0].desktopId}));
  EXPECT_TRUE(server.open.empty());
}

}  // namespace
}  // namespace korvel::app
