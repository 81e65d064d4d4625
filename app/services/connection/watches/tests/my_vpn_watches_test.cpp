// The controller's side of the server watches on virtual time: their installation at
// start-up, the services hook that feeds both and stands back during a split tunnel, the
// connect that notes itself to both, the Draxo driver's reconnect hook, and the follow of a
// node change when the tunnel cannot be switched in place.

#include <gtest/gtest.h>

#include "app/services/active_services/get_active_services.h"
#include "app/services/connection/watches/tests/node_watch_fixture.h"
#include "app/services/server_family/server_family_watch.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::http::FakeReply;

class MyVpnWatchesTest : public testing::NodeWatchTest {
 protected:
  // The account's services as the backend lists them: the service with a configuration.
  void listServices(const std::vector<std::string>& ids) {
    json::Json list = json::Json::array();
    for (const std::string& id : ids) {
      list.push_back(json::Json{{"id", id},
                                {"protocol_id", "wireguard"},
                                {"ipv6", ""},
                                {"config_base64", testing::base64Of(testing::kWireGuardProfile)}});
    }
    routes["/services/active"] = FakeReply::json(200, json::Json{{"status", "success"}, {"data", list}});
  }
  DataOrFailure<ActiveServiceList> fetchServices() {
    return await(getActiveServices({.includeFree = true}).future());
  }
  ConnectionState::Watches& watches() { return MyVPN::state().watches; }
};

TEST_F(MyVpnWatchesTest, StartUpInstallsBothWatchesOnceAndTheHooksThatFeedThem) {
  EXPECT_FALSE(watches().serverFamilyWatch);
  await(MyVPN::loadPreferredProtocol());
  ASSERT_TRUE(watches().serverFamilyWatch);
  ASSERT_TRUE(watches().serverNodeWatch);
  ASSERT_TRUE(DraxoVPNProtocol::serverFamilyWatch());
  const auto family = watches().serverFamilyWatch;
  const auto node = watches().serverNodeWatch;
  MyVPN::installServerFamilyWatch();
  EXPECT_EQ(watches().serverFamilyWatch, family) << "never replaced";
  EXPECT_EQ(watches().serverNodeWatch, node);

  // A changed Draxo profile that cannot be renewed in place is handed to the same reconnect.
  DraxoVPNProtocol::serverFamilyWatch()(kService);
  run(10s);
  EXPECT_EQ(tracesWith("server family change on 42: reconnecting"), 1u);
}

TEST_F(MyVpnWatchesTest, EveryFreshServicesListFeedsBothWatchesExceptDuringASplitTunnel) {
  struct Case {
    std::string name;
    bool split;
  };
  for (const Case& c : {Case{"one_service_tunnel", false}, Case{"split_tunnel", true}}) {
    SCOPED_TRACE(c.name);
    drivers.controller.renew();
    lookups.clear();
    MyVPN::installServerFamilyWatch();
    MyVPN::state().splitTunnelActive = c.split;
    if (!c.split) MyVPN::state().activeServiceId = kService;
    listServices({kService, "7"});
    const DataOrFailure<ActiveServiceList> list = fetchServices();
    ASSERT_TRUE(list.isSuccess()) << list.message().value_or("");
    run(1s);
    if (c.split) {
      EXPECT_EQ(watches().serverFamilyWatch->watchedServiceId(), std::nullopt);
      EXPECT_EQ(lookups.size(), 0u);
      continue;
    }
    EXPECT_EQ(watches().serverFamilyWatch->watchedServiceId(), kService);
    EXPECT_EQ(watches().serverFamilyWatch->knownFamily(), ServerFamilyWatch::kIpv4Only);
    EXPECT_EQ(lookupsOf(kService), 1u) << "the node watch looked at the active service";
    EXPECT_EQ(savedRecord(), record(kService, "node-1"));

    // A list without free services (not handed to the hook) feeds neither.
    run(10min);
    const DataOrFailure<ActiveServiceList> paidOnly = await(getActiveServices({.includeFree = false}).future());
    ASSERT_TRUE(paidOnly.isSuccess());
    run(1s);
    EXPECT_EQ(lookupsOf(kService), 1u);
  }
}

TEST_F(MyVpnWatchesTest, ASuccessfulConnectNotesItselfToBothWatches) {
  MyVPN::installServerFamilyWatch();
  ASSERT_TRUE(await(MyVPN::connectService(wireGuardService("s1"), VPNProtocolType::wireguard)));
  EXPECT_EQ(watches().serverFamilyWatch->watchedServiceId(), "s1");
  EXPECT_EQ(watches().serverNodeWatch->watchedService(), "s1");
  EXPECT_TRUE(watches().serverNodeWatch->ticking());
  run(1s);
  EXPECT_EQ(lookupsOf("s1"), 1u) << "checked at the connect";
}

TEST_F(MyVpnWatchesTest, ANodeChangeThatCannotBeSwitchedInPlaceIsReconnected) {
  struct Case {
    std::string name;
    std::optional<std::string> activeService;
    std::optional<bool> draxoActive;
    bool triesInPlace;
  };
  const std::vector<Case> cases = {
      // The Draxo driver has no running profile of the service to renew: it defers.
      {"draxo_deferred", kService, std::nullopt, true},
      {"told_not_draxo", kService, false, false},
      {"another_service_runs", "7", std::nullopt, false},
      {"nothing_runs", std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drivers.controller.renew();
    logs.clear();
    if (c.activeService) runDraxoTunnel(*c.activeService);
    const int revision = MyVPN::connectionRevision().value();
    const bool followed = await(MyVPN::followNodeChange(kService, c.draxoActive));
    EXPECT_FALSE(followed) << "the reconnect did not replace the tunnel";
    EXPECT_EQ(tracesWith("server node change on 42: switching in place"), c.triesInPlace ? 1u : 0u);
    EXPECT_EQ(tracesWith("server node change on 42: reconnecting"), 1u);
    if (c.triesInPlace) {
      EXPECT_TRUE(logs.containsFragment("DRAXO node switch in place deferred"));
      EXPECT_EQ(runner.draxo.callCount("renew"), 0u);
    }
    if (c.activeService != kService) {
      EXPECT_EQ(MyVPN::connectionRevision().value(), revision) << "nothing was switched";
    }
  }
}

TEST_F(MyVpnWatchesTest, TheNodeWatchCountsOnlyALiveTunnelOfTheServiceItself) {
  EXPECT_FALSE(await(MyVPN::_nodeWatchLive(kService))) << "nothing runs";
  runDraxoTunnel(kService);
  EXPECT_TRUE(await(MyVPN::_nodeWatchLive(kService)));
  EXPECT_FALSE(await(MyVPN::_nodeWatchLive("7")));
  MyVPN::state().splitTunnelActive = true;
  EXPECT_FALSE(await(MyVPN::_nodeWatchLive(kService)));
  MyVPN::state().splitTunnelActive = false;
  runner.draxo.coreState = 0;
  runner.bridge.reset();
  EXPECT_FALSE(await(MyVPN::_nodeWatchLive(kService))) << "the core lost the tunnel";
}

}  // namespace
}  // namespace korvel::app
