// The reconnect against the local HTTPS backend over real TLS, with the fake runner
// channels: the account's services and configurations come from the backend. A switch from
// one service to another goes arm → stop → connect of the replacement → release; a service
// the backend no longer lists is stopped only after the second read; and the Draxo start
// setting's apply reaches the reconnect of the active service through its own wiring.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/services/active_services/get_active_services.h"
#include "app/services/api/my_api.h"
#include "app/services/caches/service_configuration_cache.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_tls_test.h"
#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/protocols/windows/engine_methods.h"
#include "lib/json/reader.h"
#include "platform/plugins/local_notifications/sim_local_notifications.h"
#include "testing/backend/service_api/services_routes.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using korvel::testing::fakes::Reply;
using T = VPNProtocolType;

class ReconnectTlsTest : public testing::ControllerTlsTest {
 protected:
  void SetUp() override {
    ControllerTlsTest::SetUp();
    if (!active) return;
    LocalNotifier::reset();
    LocalNotifier::configure(notifications);
  }
  void releaseOwn() override { LocalNotifier::reset(); }

  // The service's tunnel of the kind runs; the runner's records start afresh.
  void running(const ActiveServicePtr& service, T kind) {
    ASSERT_TRUE(service);
    ASSERT_TRUE(wait(MyVPN::connectService(service, kind, std::nullopt, true)))
        << (MyVPN::state().lastConnectResult ? toString(*MyVPN::state().lastConnectResult) : "no result");
    runner.vpn.clearCalls();
    runner.hold.clearCalls();
  }

  std::shared_ptr<plugins::SimLocalNotifications> notifications =
      std::make_shared<plugins::SimLocalNotifications>(executor);
};

TEST_F(ReconnectTlsTest, ASwitchToAnotherServiceOfTheAccountArmsStopsConnectsThenReleases) {
  running(serviceOf("1003"), T::wireguard);
  const std::string vlessConnect(engineMethodsFor(T::vless)->connect);
  // Each step answers a little later, so that the order shows in the arrival times.
  runner.hold.script("arm", {Reply::after(20ms, Reply::behave())});
  runner.vpn.script("wireguardDisconnect", {Reply::after(20ms, Reply::behave())});
  runner.vpn.script(vlessConnect, {Reply::after(20ms, Reply::behave())});

  ASSERT_TRUE(wait(MyVPN::reconnectIfActive("1003", {.replacementServiceId = "1002", .userInitiated = true})))
      << (MyVPN::state().lastConnectResult ? toString(*MyVPN::state().lastConnectResult) : "no result");

  EXPECT_EQ(MyVPN::state().activeServiceId, "1002");
  ASSERT_TRUE(MyVPN::state().activeProtocol);
  EXPECT_EQ(MyVPN::state().activeProtocol->type(), T::vless);
  ASSERT_EQ(runner.hold.callCount("arm"), 1u);
  ASSERT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  ASSERT_EQ(runner.vpn.callCount(vlessConnect), 1u);
  ASSERT_EQ(runner.hold.callCount("release"), 1u);
  const time::MonoTime armed = runner.hold.lastCall("arm")->at;
  const time::MonoTime stopped = runner.vpn.lastCall("wireguardDisconnect")->at;
  const time::MonoTime connected = runner.vpn.lastCall(vlessConnect)->at;
  const time::MonoTime released = runner.hold.lastCall("release")->at;
  EXPECT_LT(armed, stopped);
  EXPECT_LT(stopped, connected);
  EXPECT_GE(released, connected + 20ms) << "released once the replacement answered connected";
  EXPECT_FALSE(ReconnectHold::ownerToken);
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0);
  // The replacement's configuration came from the backend, inside the reconnect.
  EXPECT_GE(server->requestCount("GET", "/services/1002/configuration"), 1u);
  EXPECT_EQ(wait(MyVPN::status()), ConnectionStatus::connected);
}

TEST_F(ReconnectTlsTest, AServiceTheBackendNoLongerListsIsStoppedAfterTheSecondReadAndTheUserIsTold) {
  // A tunnel of a service this account does not have (any more).
  running(ActiveService::fromJson(json::parse(R"({"id":"svc-gone","protocol_id":"wireguard","config_base64":")" +
                                               testing::base64Of(testing::kWireGuardProfile) + "\"}")
                                       .value()),
          T::wireguard);
  const std::size_t reads = server->requestCount("GET", "/services/active");
  EXPECT_FALSE(wait(MyVPN::reconnectIfActive("svc-gone", {.retryDelay = 100ms})));
  EXPECT_EQ(server->requestCount("GET", "/services/active"), reads + 2) << "a second read confirmed it";
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  EXPECT_EQ(runner.hold.callCount("arm"), 0u);
  pumpUntil([this] { return !notifications->shown().empty(); }, 5s);
  ASSERT_EQ(notifications->shown().size(), 1u);
  EXPECT_EQ(notifications->shown().front().id, 92020);
  EXPECT_EQ(notifications->shown().front().body, "reconnect_service_gone");
}

// A partial summary may leave out services the account still has: it never confirms that the
// service is gone, so the tunnel stays and nobody is told.
TEST_F(ReconnectTlsTest, APartialSummaryWithoutTheServiceStopsNothing) {
  running(ActiveService::fromJson(json::parse(R"({"id":"svc-gone","protocol_id":"wireguard","config_base64":")" +
                                               testing::base64Of(testing::kWireGuardProfile) + "\"}")
                                       .value()),
          T::wireguard);
  server->serviceApi().module<::korvel::testing::backend::ServicesRoutes>().setSummaryPartial(true);
  const std::size_t reads = server->requestCount("GET", "/services/active");
  EXPECT_FALSE(wait(MyVPN::reconnectIfActive("svc-gone", {.retryDelay = 100ms})));
  EXPECT_GE(server->requestCount("GET", "/services/active"), reads + 2);
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
  EXPECT_EQ(MyVPN::state().activeServiceId, "svc-gone");
  EXPECT_TRUE(notifications->shown().empty());
  server->serviceApi().module<::korvel::testing::backend::ServicesRoutes>().setSummaryPartial(std::nullopt);
}

// The settings page's apply of a changed Draxo start setting, through its production
// wiring: the running tunnel is reconnected by reconnectIfActive of the active service.
TEST_F(ReconnectTlsTest, ApplyingADraxoStartSettingReconnectsTheActiveServiceThroughTheReconnect) {
  running(serviceOf("1003"), T::wireguard);
  const std::size_t reads = server->requestCount("GET", "/services/active");
  const MyVPN::DraxoSettingApply applied = wait(MyVPN::applyDraxoStartSetting({.draxoActive = true}));
  EXPECT_EQ(applied, MyVPN::DraxoSettingApply::reconnected);
  EXPECT_EQ(server->requestCount("GET", "/services/active"), reads + 1) << "the reconnect read the services";
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 1u);
  EXPECT_EQ(MyVPN::state().activeServiceId, "1003");
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0);
}

}  // namespace
}  // namespace korvel::app
