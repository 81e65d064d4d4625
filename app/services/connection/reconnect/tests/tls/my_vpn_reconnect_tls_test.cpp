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
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "app/services/caches/service_configuration_cache.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_test.h"
#include "app/services/notifications/local_notifier.h"
#include "app/services/preferences/preferences.h"
#include "app/services/protocols/windows/engine_methods.h"
#include "app/services/session/session_store.h"
#include "app/services/token_refresh/token_refresh.h"
#include "app/utils/memory_file_system.h"
#include "lib/json/reader.h"
#include "lib/time/system_clock.h"
#include "platform/plugins/local_notifications/sim_local_notifications.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
using namespace std::chrono_literals;
using korvel::testing::fakes::Reply;
using toolkit::async::Future;
using T = VPNProtocolType;

class ReconnectTlsTest : public backend::RealTlsTest {
 protected:
  void SetUp() override {
    RealTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Preferences::setStorage(nullptr);
    drivers = std::make_unique<testing::RealDrivers>(runner, executor.clock());
    ReconnectHold::configure({.messenger = &runner.appMessenger(), .executor = &executor});
    TokenRefresh::reset();
    ApiEndpoint::setContext(testing::backendEndpointContext(executor, *server, address));
    TokenRefresh::setContext({.session = &store});
    TokenRefresh::install();
    MyAPI::hooks().session = &store;
    // The fixture account's own pair.
    MyAPI::_adoptTokens("h.eyJjbGllbnRfaWQiOiJjLTEwMDEifQ.s", std::string("rt-fixture-0001"));
    storage->seed("access_token", *MyAPI::accessToken);
    storage->seed("refresh_token", "rt-fixture-0001");
    ServiceConfigurationCache::instance().configure({.memoryOnly = true});
    ASSERT_TRUE(pump(ServiceConfigurationCache::instance().clear()));
    LocalNotifier::reset();
    LocalNotifier::configure(notifications);
    active = true;
  }
  void TearDown() override {
    if (!active) return;
    pumpUntil([] { return false; }, 50ms);  // lets pending writes settle
    LocalNotifier::reset();
    ReconnectHold::configure({});
    (void)pump(ServiceConfigurationCache::instance().clear());
    ServiceConfigurationCache::instance().configure({});
    MyAPI::_http().close(true);
    TokenRefresh::reset();
    drivers.reset();
    ApiEndpoint::setContext({});
    Preferences::setStorage(nullptr);
  }

  template <class V>
  V wait(const Future<V>& f) {
    EXPECT_TRUE(pump(f, 60s));
    if (f.hasError()) ADD_FAILURE() << toolkit::async::describe(f.error());
    return f.value();
  }

  ActiveServicePtr listed(const std::string& id) {
    const DataOrFailure<ActiveServiceList> list = wait(getActiveServices({.includeFree = false}).future());
    EXPECT_TRUE(list.isSuccess()) << list.message().value_or("");
    if (!list.data()) return nullptr;
    for (const ActiveServicePtr& service : *list.data()) {
      if (service->id() == id) return service;
    }
    ADD_FAILURE() << "the backend lists no " << id;
    return nullptr;
  }

  // The service's tunnel of the kind runs; the runner's records start afresh.
  void running(const ActiveServicePtr& service, T kind) {
    ASSERT_TRUE(service);
    ASSERT_TRUE(wait(MyVPN::connectService(service, kind, std::nullopt, true)))
        << (MyVPN::state().lastConnectResult ? toString(*MyVPN::state().lastConnectResult) : "no result");
    runner.vpn.clearCalls();
    runner.hold.clearCalls();
  }

  testing::ScopedConnectionState loopController{testing::ScopedConnectionState::Companions::keep};
  toolkit::async::Executor::Scope scope{executor};
  korvel::testing::fakes::FakeRunner runner{executor};
  std::unique_ptr<testing::RealDrivers> drivers;
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(time::SystemClock::instance());
  SessionStore store{{.storage = storage, .files = files, .folder = [] { return std::string("/support"); }}};
  std::shared_ptr<plugins::SimLocalNotifications> notifications =
      std::make_shared<plugins::SimLocalNotifications>(executor);
  bool active = false;
};

TEST_F(ReconnectTlsTest, ASwitchToAnotherServiceOfTheAccountArmsStopsConnectsThenReleases) {
  running(listed("svc-1003"), T::wireguard);
  const std::string vlessConnect(engineMethodsFor(T::vless)->connect);
  // Each step answers a little later, so that the order shows in the arrival times.
  runner.hold.script("arm", {Reply::after(20ms, Reply::behave())});
  runner.vpn.script("wireguardDisconnect", {Reply::after(20ms, Reply::behave())});
  runner.vpn.script(vlessConnect, {Reply::after(20ms, Reply::behave())});

  ASSERT_TRUE(wait(MyVPN::reconnectIfActive("svc-1003", {.replacementServiceId = "svc-1002", .userInitiated = true})))
      << (MyVPN::state().lastConnectResult ? toString(*MyVPN::state().lastConnectResult) : "no result");

  EXPECT_EQ(MyVPN::state().activeServiceId, "svc-1002");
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
  EXPECT_GE(server->requestCount("GET", "/services/svc-1002/configuration"), 1u);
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

// The settings page's apply of a changed Draxo start setting, through its production
// wiring: the running tunnel is reconnected by reconnectIfActive of the active service.
TEST_F(ReconnectTlsTest, ApplyingADraxoStartSettingReconnectsTheActiveServiceThroughTheReconnect) {
  running(listed("svc-1003"), T::wireguard);
  const std::size_t reads = server->requestCount("GET", "/services/active");
  const MyVPN::DraxoSettingApply applied = wait(MyVPN::applyDraxoStartSetting({.draxoActive = true}));
  EXPECT_EQ(applied, MyVPN::DraxoSettingApply::reconnected);
  EXPECT_EQ(server->requestCount("GET", "/services/active"), reads + 1) << "the reconnect read the services";
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 1u);
  EXPECT_EQ(MyVPN::state().activeServiceId, "svc-1003");
  EXPECT_EQ(MyVPN::state().activeApplyLeases, 0);
}

}  // namespace
}  // namespace korvel::app
