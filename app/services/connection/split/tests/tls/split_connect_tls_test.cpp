// The split-tunnel connect over real TLS against the local test backend, with the fake
// runner channels: an exit that the services list carries only in summary has its full
// configuration downloaded before the engine document is made, and a download that fails
// ends the split with "exit_config_unavailable" before anything starts.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/active_services/get_active_services.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "app/services/caches/service_configuration_cache.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_test.h"
#include "app/services/preferences/preferences.h"
#include "app/services/session/session_store.h"
#include "app/services/token_refresh/token_refresh.h"
#include "app/utils/memory_file_system.h"
#include "lib/json/reader.h"
#include "lib/log/capture.h"
#include "lib/time/system_clock.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::app {
namespace {

namespace backend = korvel::testing::backend;
using toolkit::async::Future;

const std::string kLink =
    "vless://5b78fa2d-2612-4713-9674-ffe67faba739@203.0.113.9:443?security=tls&type=ws&path=%2Fws#a";
constexpr const char* kConfigurationRoute = "/services/svc-1002/configuration";

RelayRoutingRule domainTo(const std::string& target, const std::string& serviceId) {
  return {.target = target,
          .targetType = RelayRuleTargetType::domain,
          .destinationType = RelayRuleDestinationType::service,
          .destinationServiceId = serviceId};
}

class SplitConnectTlsTest : public backend::RealTlsTest {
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
    active = true;
  }
  void TearDown() override {
    if (!active) return;
    pumpUntil([] { return false; }, std::chrono::milliseconds(50));  // lets pending writes settle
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
    EXPECT_TRUE(pump(f, std::chrono::seconds(60)));
    return f.value();
  }

  // The account's services as the backend lists them: svc-1002 (VLESS) only in summary.
  ActiveServiceList services() {
    const DataOrFailure<ActiveServiceList> list = wait(getActiveServices({.includeFree = false}).future());
    EXPECT_TRUE(list.isSuccess()) << list.message().value_or("");
    return list.data().value_or(ActiveServiceList{});
  }

  // A full VLESS service of this device's own, first in the list.
  static ActiveServicePtr ownVless() {
    json::Json entry{{"id", "vless"}, {"name", "vless"}, {"artefacts", {{"client_url_txt", testing::base64Of(kLink)}}}};
    return ActiveService::fromJson(
        json::Json{{"id", "own-1"}, {"protocol_id", "vless"}, {"protocols", json::Json::array({entry})}});
  }

  testing::ScopedConnectionState loopController{testing::ScopedConnectionState::Companions::keep};
  toolkit::async::Executor::Scope scope{executor};
  korvel::testing::fakes::FakeRunner runner{executor};
  std::unique_ptr<testing::RealDrivers> drivers;
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(time::SystemClock::instance());
  SessionStore store{{.storage = storage, .files = files, .folder = [] { return std::string("/support"); }}};
  log::ScopedLogCapture logs;
  bool active = false;
};

TEST_F(SplitConnectTlsTest, ASummaryExitIsDownloadedAndOnlyItIsAskedFor) {
  ActiveServiceList list = services();
  list.insert(list.begin(), ownVless());
  const std::vector<RelayRoutingRule> rules{domainTo("video.test", "svc-1002"), domainTo("news.test", "own-1")};
  ASSERT_TRUE(wait(MyVPN::connectSplitTunnel(list, rules)))
      << (MyVPN::state().lastConnectResult ? toString(*MyVPN::state().lastConnectResult) : "no result");

  // The summary exit's VLESS entry was fetched once; the full service needed no request.
  EXPECT_EQ(server->requestCount("GET", kConfigurationRoute), 1u);
  EXPECT_EQ(server->requestCount("GET", "/services/own-1/configuration"), 0u);
  const auto* call = runner.vpn.lastCall("connect");
  ASSERT_NE(call, nullptr);
  const json::Result<json::Json> document = json::parse(call->text("config"));
  ASSERT_TRUE(document);
  const json::Json& outbounds = document.value()["outbounds"];
  ASSERT_EQ(outbounds.size(), 4u) << outbounds.dump();
  EXPECT_EQ(outbounds[0]["settings"]["vnext"][0]["address"], "203.0.113.20");
  EXPECT_EQ(outbounds[0]["streamSettings"]["security"], "reality");
  EXPECT_EQ(outbounds[1]["settings"]["vnext"][0]["address"], "203.0.113.9");
  EXPECT_TRUE(MyVPN::state().splitTunnelActive);
  EXPECT_FALSE(MyVPN::state().activeServiceId);
}

TEST_F(SplitConnectTlsTest, AFailedExitDownloadStartsNothing) {
  server->setFault("GET", kConfigurationRoute, {.status = 503});
  const ActiveServiceList list = services();
  EXPECT_FALSE(wait(MyVPN::connectSplitTunnel(list, {domainTo("video.test", "svc-1002")})));
  EXPECT_GE(server->requestCount("GET", kConfigurationRoute), 1u);
  EXPECT_EQ(runner.vpn.callCount("connect"), 0u);
  EXPECT_TRUE(logs.containsFragment("split_connect_failed reason=exit_config_unavailable rules=1 protocol=xray"));
  EXPECT_FALSE(MyVPN::state().splitTunnelActive);
}

}  // namespace
}  // namespace korvel::app
