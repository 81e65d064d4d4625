// Block-rule notices end to end: korvel_vpn connects to the world's service whose profile
// blocks two hosts, a fetch of a blocked host is refused inside the tunnel, and the app turns
// the tunnel core's blocked-site event into a "Site blocked" notification on the desktop's
// notification service (a fake one on a session bus of the test's own). A second block within
// 30 s shows nothing; a click on the notice's button opens the explanation page with the
// desktop's opener (a recording one in the program's PATH).

#include <sys/stat.h>

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/plugins/common/testing/private_bus.h"
#include "platform/plugins/local_notifications/testing/fake_notification_server.h"
#include "platform/plugins/local_notifications/testing/notification_service_thread.h"
#include "testing/live/tests/live_tunnel_test.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/service_api/analytics_routes.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/world/world_blocking.h"

namespace korvel::testing::live {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using plugins::testing::FakeNotificationServer;
using plugins::testing::NotificationServiceThread;


std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

class BlockNoticeLiveTest : public LiveTunnelTest {
 protected:
  void adjustSettings(world::WorldSettings& s) override {
    if (s.blockedHosts.empty()) s.blockedHosts = {"blocked.korvel.test", "banned.korvel.test"};
  }

  void beforeStart() override {
    plugins::testing::application();
    if (!bus.start()) KORVEL_PEER_UNAVAILABLE("dbus-daemon did not start");
    ASSERT_TRUE(service.start(bus.address)) << "the fake notification service is not on the bus";
    // The desktop's opener as the program finds it in its PATH: it records the link.
    const fs::path bin = client->folder() / "bin";
    fs::create_directories(bin);
    opened = client->folder() / "opened.txt";
    const fs::path opener = bin / "xdg-open";
    {
      std::ofstream script(opener);
      script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
    }
    fs::permissions(opener, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    client->setEnvironment("DBUS_SESSION_BUS_ADDRESS", bus.address.toStdString());
    client->setEnvironment("PATH", bin.string() + ":/usr/sbin:/usr/bin:/sbin:/bin");
  }

  void connectBlockService() {
    const ControlAnswer answer = client->control(
        {std::string(R"(connect {"service":")") + world::kWorldBlockService + R"(","wait":true})"});
    ASSERT_TRUE(answer.ok()) << answer.output;
    ASSERT_EQ(client->state(), "connected");
  }

  // One fetch of a blocked host by name from the client; the page the tunnel answers, if any.
  std::string fetchBlocked(const std::string& host) const {
    const auto page = client->curl({"--max-time", "5", "http://" + host + ":" + std::to_string(settings.httpPort) + "/"},
                                   15s);
    return page.output;
  }

  // The "Site blocked" notices the service was asked to show so far.
  std::vector<FakeNotificationServer::Call> blockNotices() {
    std::vector<FakeNotificationServer::Call> out;
    for (const auto& call : service.calls()) {
      if (call.summary == "Site blocked") out.push_back(call);
    }
    return out;
  }

  // Waits up to `limit` for the notices to number `count`.
  bool noticesReach(std::size_t count, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (blockNotices().size() >= count) return true;
      std::this_thread::sleep_for(200ms);
    }
    return blockNotices().size() >= count;
  }

  // What the app reported of its block notices (its "blocked_os_notification" facts), for a
  // failure's message.
  std::string noticeFacts() {
    std::string out;
    for (const json::Json& event : w->backend().serviceApi().module<backend::AnalyticsRoutes>().received()) {
      const std::string text = event.dump();
      if (text.find("blocked_os") != std::string::npos) out += text + "\n";
    }
    return out;
  }

  plugins::testing::PrivateBus bus;
  NotificationServiceThread service{"korvel-block-notice-live"};
  fs::path opened;
};

// The app polls the block history every 3 s, and its first pass of a tunnel only takes the
// history's newest sequence number as the mark from which it notifies. That pass comes at no
// moment the test sees, so a block is repeated (one poll period apart) until one lands after
// it: repeats of one host merge into one event with a newer sequence number.
constexpr auto kPollPeriod = 3s;

TEST_F(BlockNoticeLiveTest, ABlockedSiteBecomesOneSiteBlockedNoticeWhoseButtonOpensTheExplanation) {
  connectBlockService();
  const std::string first = settings.blockedHosts.at(0);
  const std::string second = settings.blockedHosts.at(1);
  const std::size_t peersBefore = w->webPeers().size();

  const auto end = std::chrono::steady_clock::now() + 45s;
  while (blockNotices().empty() && std::chrono::steady_clock::now() < end) {
    EXPECT_NE(fetchBlocked(first), "korvel destination\n") << first << " was not blocked";
    noticesReach(1, kPollPeriod + 1s);
  }
  ASSERT_EQ(blockNotices().size(), 1u) << "no \"Site blocked\" notice reached the notification service; the app's facts:\n"
                                       << noticeFacts();
  EXPECT_EQ(w->webPeers().size(), peersBefore) << "a request to a blocked host reached the destination";
  const FakeNotificationServer::Call notice = blockNotices().front();
  EXPECT_EQ(notice.body.toStdString(), first + "\nBlocked by rule: " + first);
  ASSERT_GE(notice.actions.size(), 4) << notice.actions.join(",").toStdString();
  EXPECT_EQ(notice.actions.at(3), QStringLiteral("Why is it blocked?"));

  // Another rule's block within 30 s of the notice: the gate shows nothing of it, though the
  // polls run on.
  EXPECT_NE(fetchBlocked(second), "korvel destination\n") << second << " was not blocked";
  std::this_thread::sleep_for(3 * kPollPeriod);
  EXPECT_EQ(blockNotices().size(), 1u) << "a second notice within 30 s of the first";
  EXPECT_EQ(w->webPeers().size(), peersBefore);

  // The user clicks the notice's button: the app opens the explanation page outside itself.
  service.invoke(notice.desktopId, notice.actions.at(2));
  const auto openEnd = std::chrono::steady_clock::now() + 15s;
  while (readText(opened).empty() && std::chrono::steady_clock::now() < openEnd) std::this_thread::sleep_for(200ms);
  const std::string links = readText(opened);
  EXPECT_NE(links.find("/blocked\n"), std::string::npos) << "opened: " << links;
  EXPECT_EQ(links.find("source=company"), std::string::npos) << "not a company's rule: " << links;
}

}  // namespace
}  // namespace korvel::testing::live
