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
#include "app/services/caches/service_configuration_cache.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_tls_test.h"
#include "lib/json/reader.h"
#include "lib/log/capture.h"

namespace korvel::app {
namespace {


const std::string kLink =
    "vless://5b78fa2d-2612-4713-9674-ffe67faba739@203.0.113.9:443?security=tls&type=ws&path=%2Fws#a";
constexpr const char* kConfigurationRoute = "/services/1002/configuration";

RelayRoutingRule domainTo(const std::string& target, const std::string& serviceId) {
  return {.target = target,
          .targetType = RelayRuleTargetType::domain,
          .destinationType = RelayRuleDestinationType::service,
          .destinationServiceId = serviceId};
}

class SplitConnectTlsTest : public testing::ControllerTlsTest {
 protected:
  // A full VLESS service of this device's own, first in the list.
  static ActiveServicePtr ownVless() {
    json::Json entry{{"id", "vless"}, {"name", "vless"}, {"artefacts", {{"client_url_txt", testing::base64Of(kLink)}}}};
    return ActiveService::fromJson(
        json::Json{{"id", "own-1"}, {"protocol_id", "vless"}, {"protocols", json::Json::array({entry})}});
  }

  log::ScopedLogCapture logs;
};

TEST_F(SplitConnectTlsTest, ASummaryExitIsDownloadedAndOnlyItIsAskedFor) {
  ActiveServiceList list = services();
  list.insert(list.begin(), ownVless());
  const std::vector<RelayRoutingRule> rules{domainTo("video.test", "1002"), domainTo("news.test", "own-1")};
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
  EXPECT_FALSE(wait(MyVPN::connectSplitTunnel(list, {domainTo("video.test", "1002")})));
  EXPECT_GE(server->requestCount("GET", kConfigurationRoute), 1u);
  EXPECT_EQ(runner.vpn.callCount("connect"), 0u);
  EXPECT_TRUE(logs.containsFragment("split_connect_failed reason=exit_config_unavailable rules=1 protocol=xray"));
  EXPECT_FALSE(MyVPN::state().splitTunnelActive);
}

}  // namespace
}  // namespace korvel::app
