// Suspended-now reminders end to end: korvel_vpn starts signed in while the backend lists a
// freshly suspended service, and the reminder scheduler shows it at once as a "VPN suspended"
// notification on the desktop's notification service (a fake one on a session bus of the
// test's own). A click on it opens the service's renewal. After a restart the service, being
// announced already, is not shown again, while a second service suspended meanwhile is; a
// click that started the program with another account's reminder opens nothing, one with the
// account's own opens it.

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/plugins/common/testing/private_bus.h"
#include "platform/plugins/local_notifications/freedesktop_notifications.h"
#include "platform/plugins/local_notifications/launch_details.h"
#include "platform/plugins/local_notifications/testing/fake_notification_server.h"
#include "platform/plugins/local_notifications/testing/notification_service_thread.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/services_routes.h"
#include "testing/live/tests/live_tunnel_test.h"

namespace korvel::testing::live {
namespace {

using namespace std::chrono_literals;
using plugins::testing::FakeNotificationServer;
using plugins::testing::NotificationServiceThread;


// One suspended service as the backend lists it.
json::Json suspendedService(int id, const std::string& location, const std::string& price) {
  return {{"id", id},          {"vpn_tier", "personal"}, {"label", ""},       {"location_name", location},
          {"country", "NO"},   {"price", price},         {"currency", "USD"}, {"renewal_action", ""},
          {"can_delete", true}};
}

// What the scheduler's suspended-now notice of a service says, in English.
constexpr const char* kSuspendedTitle = "VPN suspended";
std::string suspendedBody(const std::string& location, int id, const std::string& price) {
  return location + " \u00B7 VPN #" + std::to_string(id) + " is suspended. Renew it for " + price +
         " to restore access.";
}

// The program's line for an opened renewal target.
constexpr const char* kRenewalOpened = "push_opened kind=renewal source=local";

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class ReminderNoticeLiveTest : public LiveTunnelTest {
 protected:
  void beforeStart() override {
    plugins::testing::application();
    if (!bus.start()) KORVEL_PEER_UNAVAILABLE("dbus-daemon did not start");
    ASSERT_TRUE(service.start(bus.address)) << "the fake notification service is not on the bus";
    client->setEnvironment("DBUS_SESSION_BUS_ADDRESS", bus.address.toStdString());
    listSuspended({suspendedService(kFirstId, "Oslo", "4.4999")});
  }

  void listSuspended(std::vector<json::Json> services) {
    json::Json list = json::Json::array();
    for (json::Json& s : services) list.push_back(std::move(s));
    w->backend().serviceApi().module<backend::ServicesRoutes>().setSuspended(std::move(list));
  }

  // The "VPN suspended" notices the service was asked to show so far.
  std::vector<FakeNotificationServer::Call> suspendedNotices() {
    std::vector<FakeNotificationServer::Call> out;
    for (const auto& call : service.calls()) {
      if (call.summary == kSuspendedTitle) out.push_back(call);
    }
    return out;
  }

  // Waits up to `limit` for `done`, looking every 50 ms.
  static bool within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

  // The payload prefix of a reminder shown to the signed-in test account.
  std::string ownPrefix() const { return "reminder-owner:" + w->backend().settings().testAccountClientId + "|"; }

  // Ends the program and starts it again as a click on notification `id` with `payload` does.
  void restartClickedOn(int id, const std::string& payload) {
    client->setEnvironment(plugins::kNotificationLaunchVariable,
                           json::Json{{"id", id}, {"payload", payload}, {"type", "notification"}}.dump());
    ASSERT_EQ(client->terminate(60s), 0) << "korvel_vpn did not end on SIGTERM";
    std::string failure;
    ASSERT_TRUE(client->restart(failure)) << failure;
  }

  static constexpr int kFirstId = 1101;
  static constexpr int kSecondId = 1102;

  plugins::testing::PrivateBus bus;
  NotificationServiceThread service{"korvel-reminder-notice-live"};
};

TEST_F(ReminderNoticeLiveTest, AFreshSuspensionIsShownOnceAndItsClickOpensTheRenewal) {
  // The scheduler's first run comes 2 s after start and asks the backend for the suspended
  // services; its notice follows at once.
  ASSERT_TRUE(within(30s, [&] { return !suspendedNotices().empty(); }))
      << "no \"VPN suspended\" notice reached the notification service; calls: " << service.calls().size();
  const FakeNotificationServer::Call first = suspendedNotices().front();
  EXPECT_EQ(first.body.toStdString(), suspendedBody("Oslo", kFirstId, "4.50 USD"));
  EXPECT_GE(w->backend().requestCount("GET", "/services/suspended"), 1u);
  // A renewal target carries the "Pay" button beside the click on the body.
  EXPECT_TRUE(first.actions.contains(QString::fromLatin1(plugins::kDefaultNotificationAction)))
      << first.actions.join(",").toStdString();
  EXPECT_TRUE(first.actions.contains(QStringLiteral("Pay"))) << first.actions.join(",").toStdString();

  // The user clicks the notice: the app checks the owner and the reminder log and opens the
  // service's renewal.
  service.invoke(first.desktopId, QString::fromLatin1(plugins::kDefaultNotificationAction));
  ASSERT_TRUE(within(15s, [&] { return client->runOutput().find(kRenewalOpened) != std::string::npos; }))
      << "the click on the notice opened nothing";

  // The program starts again, started this time by a click on a reminder of another account
  // (the desktop hands the click over in the environment), while the backend lists a second
  // suspended service beside the first.
  listSuspended({suspendedService(kFirstId, "Oslo", "4.4999"), suspendedService(kSecondId, "Paris", "3")});
  ASSERT_NE(ownPrefix(), "reminder-owner:c-9999|");
  ASSERT_NO_FATAL_FAILURE(restartClickedOn(41700, "reminder-owner:c-9999|service_renewal:" + std::to_string(kFirstId)));

  // The run of the new start shows the second service only: the first was announced before
  // (and notices of one run come in the plan's order, the first service's first).
  ASSERT_TRUE(within(30s, [&] { return suspendedNotices().size() >= 2; }))
      << "the newly suspended service was not announced after the restart";
  const std::vector<FakeNotificationServer::Call> notices = suspendedNotices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices.at(1).body.toStdString(), suspendedBody("Paris", kSecondId, "3 USD"))
      << "the service announced before was shown again";
  // The click that started the program is handled once the first page is up, before the
  // scheduler's first run (2 s after start): by now it would have opened.
  EXPECT_EQ(occurrences(client->runOutput(), kRenewalOpened), 0u)
      << "a click on another account's reminder was opened";

  // A click on the second notice opens its renewal.
  service.invoke(notices.at(1).desktopId, QString::fromLatin1(plugins::kDefaultNotificationAction));
  ASSERT_TRUE(within(15s, [&] { return occurrences(client->runOutput(), kRenewalOpened) == 1; }))
      << "the click on the second notice opened nothing";

  // Started by a click on the account's own reminder (the second notice, as the desktop keeps
  // it), the program opens it.
  ASSERT_NO_FATAL_FAILURE(restartClickedOn(41710, ownPrefix() + "service_renewal:" + std::to_string(kSecondId)));
  EXPECT_TRUE(within(15s, [&] { return client->runOutput().find(kRenewalOpened) != std::string::npos; }))
      << "the click that started the program opened nothing";
}

}  // namespace
}  // namespace korvel::testing::live
