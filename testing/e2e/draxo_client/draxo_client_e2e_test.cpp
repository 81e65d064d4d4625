// The Draxo client from end to end, in one process with one event loop, wired as the app's
// entry wires it: the driver's connect enrols the device against the test backend over TLS,
// the enrolled profile lands sealed in the profile cache, and the driver's start hands it
// through the runner's bridge to the real tunnel core, which dials the test node under sshd;
// the bridge addresses and routes the core's adapter through the Linux IP helper and limits
// DNS in the simulated filter engine. The driver's disconnect takes all of it away again.
// The world is testing/e2e/support's, on a Qt event loop.

#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/main/app_support_folder.h"
#include "app/services/caches/cache_sealer.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "platform/toolkit/async/qt_executor.h"
#include "platform/win/wfp/sim_wfp.h"
#include "platform/wintun/interface_names.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/draxo_enrollment_backend.h"
#include "testing/e2e/support/draxo_world_test.h"
#include "windows/vpn_bridge/routes/interface_lookup.h"

namespace korvel::app {
namespace {

namespace fs = std::filesystem;
namespace pw = platform::win;
using namespace std::chrono_literals;
using korvel::testing::e2e::describeFailure;
using korvel::testing::e2e::ipShow;
using toolkit::async::Future;

const std::string kService = korvel::testing::e2e::kWorldDraxoService;
const std::string kOwner = korvel::testing::e2e::kWorldOwner;
// What the backend's service configuration hands the driver for a Draxo service.
const std::string kDescriptor = R"({"protocol":"korvel-draxo","profile_schema_version":1,"enrollment_required":true})";

class DraxoClientE2eTest : public korvel::testing::e2e::DraxoWorldTest {
 protected:
  static void SetUpTestSuite() { enterWorld("draxo-client-e2e"); }
  static void TearDownTestSuite() { leaveWorld(); }

  void SetUp() override { startWorld(qtExecutor); }

  void TearDown() override {
    if (driver && driver->startedNativeOperation() && bridge && bridge->draxoOperations.current) {
      auto stopped = driver->disconnect();
      pump(stopped, 90s);
    }
    stopWorld();
  }

  // Runs the one event loop until done(); the limit is a safety bound.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) override {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
  }

  int argc = 1;
  char name[24] = "draxo_client_e2e_tests";
  char* argv[2] = {name, nullptr};
  QCoreApplication qtApp{argc, argv};
  toolkit::async::QtExecutor qtExecutor;
  toolkit::async::Executor::Scope qtScope{qtExecutor};
  std::shared_ptr<DraxoVPNProtocol> driver;
};

TEST_F(DraxoClientE2eTest, TheAppEnrolsCachesTheProfileAndStartsAndStopsATunnelThroughTheRunnerAndTheCore) {
  const std::string link = platform::wintun::linuxInterfaceName(runner::routes::kDraxoAdapterAlias);
  const std::string defaultRoute = "default via " + addresses.router + " dev " + addresses.physicalLink;
  ASSERT_NE(ipShow({"-4", "route", "show"}).find(defaultRoute), std::string::npos);
  auto& wfp = host.facet<pw::sim::SimWfp>();
  driver = std::make_shared<DraxoVPNProtocol>();
  driver->serviceId = kService;

  Future<ConnectResult> connected = driver->connect(kDescriptor);
  ASSERT_TRUE(pump(connected, 120s)) << "the connect did not end";
  ASSERT_FALSE(connected.hasError()) << describeFailure(connected.error());
  ASSERT_EQ(connected.value(), (ConnectResult{ConnectResultReason::success, std::nullopt})) << bridgeLog();
  EXPECT_EQ(driver->attemptFacts.value("draxo_cache", ""), "miss") << "enrolled for this connect";

  // The backend enrolled the device's key, and its profile is the service's warm copy,
  // sealed on disk.
  EXPECT_EQ(server->draxoEnrollment().enrolledKeys(kService), std::vector<std::string>{deviceKeyId});
  Future<std::optional<DraxoCachedProfile>> warm = DraxoProfileCache::load(kService);
  ASSERT_TRUE(pump(warm));
  ASSERT_FALSE(warm.hasError()) << describeFailure(warm.error());
  ASSERT_TRUE(warm.value().has_value()) << "the enrolled profile was not cached";
  EXPECT_EQ(warm.value()->owner, kOwner);
  EXPECT_EQ(warm.value()->deviceId,
            korvel::testing::backend::DraxoEnrollmentBackend::deviceIdFor(kService, deviceKeyId));
  const fs::path file = fs::path(appCacheFolder()) / std::string(DraxoProfileCache::kFolderName) /
                        ("profile_" + DraxoProfileCache::safeServiceId(kService) + ".json");
  std::ifstream sealedFile(file);
  std::stringstream sealedText;
  sealedText << sealedFile.rdbuf();
  EXPECT_TRUE(CacheSealer::isSealed(sealedText.str())) << file << " holds: " << sealedText.str().substr(0, 40);

  // The adapter with its address, the split default routes, the carrier's host route through
  // the physical gateway, DNS only through the tunnel; the engine reads connected.
  const std::string address = ipShow({"-4", "addr", "show", "dev", link});
  EXPECT_NE(address.find("inet 10.203.0.2/32"), std::string::npos) << address;
  const std::string up = ipShow({"-4", "route", "show"});
  EXPECT_NE(up.find("0.0.0.0/1 dev " + link), std::string::npos) << up;
  EXPECT_NE(up.find("128.0.0.0/1 dev " + link), std::string::npos) << up;
  EXPECT_NE(up.find(addresses.node + " via " + addresses.router + " dev " + addresses.physicalLink),
            std::string::npos)
      << up;
  EXPECT_NE(ipShow({"-4", "route", "get", "1.1.1.1"}).find("dev " + link), std::string::npos);
  EXPECT_NE(ipShow({"-6", "route", "show", "default"}).find("dev lo"), std::string::npos)
      << "IPv6 is held on loopback while the tunnel runs";
  const pw::InterfaceLuid adapter = luidOf(link);
  const pw::InterfaceLuid physical = luidOf(addresses.physicalLink);
  ASSERT_NE(adapter, 0u);
  EXPECT_EQ(dnsVerdict(adapter), pw::WfpAction::permit);
  EXPECT_EQ(dnsVerdict(physical), pw::WfpAction::block);
  Future<ConnectionStatus> running = driver->status();
  ASSERT_TRUE(pump(running));
  EXPECT_EQ(running.value(), ConnectionStatus::connected);
  Future<std::optional<bool>> captured = DraxoVPNProtocol::routesCaptured();
  ASSERT_TRUE(pump(captured));
  EXPECT_EQ(captured.value(), std::optional<bool>(true));

  // The driver's stop names its operation; everything the connect installed goes.
  Future<bool> stopped = driver->disconnect();
  ASSERT_TRUE(pump(stopped, 90s));
  ASSERT_FALSE(stopped.hasError()) << describeFailure(stopped.error());
  EXPECT_TRUE(stopped.value());
  EXPECT_EQ(ipShow({"link", "show", link}), "") << "the adapter is gone";
  const std::string down = ipShow({"-4", "route", "show"});
  EXPECT_EQ(down.find(link), std::string::npos) << down;
  EXPECT_EQ(down.find(addresses.node), std::string::npos) << down;
  EXPECT_NE(down.find(defaultRoute), std::string::npos) << down;
  EXPECT_EQ(ipShow({"-6", "route", "show", "default"}), "");
  EXPECT_EQ(wfp.openSessions(), 0u);
  EXPECT_TRUE(wfp.filters().empty());
  EXPECT_EQ(dnsVerdict(physical), pw::WfpAction::permit);
  Future<ConnectionStatus> after = driver->status();
  ASSERT_TRUE(pump(after));
  EXPECT_EQ(after.value(), ConnectionStatus::disconnected);
  EXPECT_FALSE(DraxoVPNProtocol::_windowsOperationRecord());
  EXPECT_EQ(bridge->draxoOperations.current, nullptr);
}

}  // namespace
}  // namespace korvel::app
