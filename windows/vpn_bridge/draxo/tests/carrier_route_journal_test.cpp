// The carrier host routes of a Draxo start outlive a killed runner only until its next start:
// each is journalled in the registry before it is made, the start-up removes what an earlier
// run journalled and never deleted, a connect replaces such a route of its own, and a stop
// takes its routes out of the journal. Over the simulated host and the fake core; a "kill" is
// a new bridge over the same machine and registry, with nothing of the old one's clean-up run.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/files/path_text.h"
#include "platform/win/registry/sim_registry.h"
#include "windows/vpn_bridge/draxo/owned_operation/carrier_route_journal.h"
#include "windows/vpn_bridge/draxo/tests/draxo_tunnel_world.h"
#include "windows/vpn_bridge/system_dns/dns_override_record.h"

namespace korvel::runner {
namespace {

using namespace draxo_testing;

class CarrierRouteJournalTest : public DraxoTunnelWorld {
 protected:
  CarrierRouteJournalTest() { files.addFolder(*VpnFolderPath(*bridge)); }

  // The route table's lines for the carriers' addresses.
  std::vector<std::string> carrierRoutes() {
    std::vector<std::string> lines;
    for (const auto& line : routes()) {
      if (line.find(" 203.0.113.") != std::string::npos) lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  std::vector<std::string> journal() {
    const auto value = host.facet<pw::sim::SimRegistry>().read(pw::RegistryHive::localMachine,
                                                               system_dns::kProductKey, kCarrierRoutesValue);
    const auto* entries = value ? std::get_if<std::vector<std::string>>(&*value) : nullptr;
    return entries ? *entries : std::vector<std::string>{};
  }
  std::string carrierEntry(const char* address, const char* gateway) {
    return std::string(address) + " " + std::to_string(ethernet) + " " + gateway;
  }
  bool logHas(const std::string& text) {
    const auto bytes = files.read(platform::win::joinPath(*VpnFolderPath(*bridge), kBridgeLogFileName));
    return bytes && std::string(bytes->begin(), bytes->end()).find(text) != std::string::npos;
  }
  void moveGatewayTo(const char* gateway) {
    ipPort->deleteRoute({.luid = ethernet, .destination = {ipOf("0.0.0.0"), 0}, .nextHop = ipOf("192.168.1.1")});
    ipPort->createRoute({.luid = ethernet, .destination = {ipOf("0.0.0.0"), 0}, .nextHop = ipOf(gateway)});
    initialRoutes = routes();
  }

  const std::vector<std::string> viaGateway = {"Ethernet 203.0.113.7/32 via 192.168.1.1 metric 1",
                                               "Ethernet 203.0.113.8/32 via 192.168.1.1 metric 1"};
  static constexpr const char* kNoCarrierRoute = "WARNING: no carrier exception route was installed";
};

TEST_F(CarrierRouteJournalTest, TheRoutesOfAKilledRunGoAtTheNextStartAndTheNextConnectMakesItsOwn) {
  ASSERT_EQ(draxo("connect", connectArgs()), MethodOutcome::success(true));
  EXPECT_EQ(carrierRoutes(), viaGateway);
  EXPECT_EQ(journal(), (std::vector<std::string>{carrierEntry("203.0.113.7", "192.168.1.1"),
                                                 carrierEntry("203.0.113.8", "192.168.1.1")}));

  killAndRestart();
  EXPECT_EQ(carrierRoutes(), std::vector<std::string>{});
  EXPECT_EQ(journal(), std::vector<std::string>{});
  expectNothingLeft();

  ASSERT_EQ(draxo("connect", connectArgs(kOtherId)), MethodOutcome::success(true));
  EXPECT_EQ(carrierRoutes(), viaGateway);
  EXPECT_FALSE(logHas(kNoCarrierRoute));
  ASSERT_EQ(draxo("disconnect", EncodableMap{{"operation_id", kOtherId}}), MethodOutcome::success(true));
  EXPECT_EQ(journal(), std::vector<std::string>{});
  expectNothingLeft();
}

TEST_F(CarrierRouteJournalTest, AConnectReplacesTheStaleRouteOfAnEarlierRunThroughTheGatewayOfNow) {
  ASSERT_EQ(draxo("connect", connectArgs()), MethodOutcome::success(true));
  // Killed; the next start-up cannot delete routes (the loopback's IPv6 block and both
  // carrier routes fail), and the network's gateway changes before the next connect.
  sim.failNext(pw::sim::IpHelperCall::deleteRoute, 5, 3);
  killAndRestart();
  EXPECT_EQ(carrierRoutes(), viaGateway);
  EXPECT_EQ(journal().size(), 2u);
  moveGatewayTo("192.168.1.254");

  ASSERT_EQ(draxo("connect", connectArgs(kOtherId)), MethodOutcome::success(true));
  EXPECT_EQ(carrierRoutes(), (std::vector<std::string>{"Ethernet 203.0.113.7/32 via 192.168.1.254 metric 1",
                                                       "Ethernet 203.0.113.8/32 via 192.168.1.254 metric 1"}));
  EXPECT_TRUE(logHas("step3: removed the carrier route an earlier run left (203.0.113.7)"));
  EXPECT_FALSE(logHas(kNoCarrierRoute));
  EXPECT_EQ(journal(), (std::vector<std::string>{carrierEntry("203.0.113.7", "192.168.1.254"),
                                                 carrierEntry("203.0.113.8", "192.168.1.254")}));

  ASSERT_EQ(draxo("disconnect", EncodableMap{{"operation_id", kOtherId}}), MethodOutcome::success(true));
  EXPECT_EQ(carrierRoutes(), std::vector<std::string>{});
  EXPECT_EQ(journal(), std::vector<std::string>{});
}

TEST_F(CarrierRouteJournalTest, AStaleRouteThatCannotBeDeletedBeforeTheConnectStaysOursUntilItsStop) {
  ASSERT_EQ(draxo("connect", connectArgs()), MethodOutcome::success(true));
  sim.failNext(pw::sim::IpHelperCall::deleteRoute, 5, 3);  // the start-up's deletions
  killAndRestart();
  sim.failNext(pw::sim::IpHelperCall::deleteRoute, 5, 2);  // the connect's deletions of the stale routes
  ASSERT_EQ(draxo("connect", connectArgs(kOtherId)), MethodOutcome::success(true));
  EXPECT_EQ(carrierRoutes(), viaGateway);
  EXPECT_FALSE(logHas(kNoCarrierRoute));
  EXPECT_EQ(journal().size(), 2u);

  ASSERT_EQ(draxo("disconnect", EncodableMap{{"operation_id", kOtherId}}), MethodOutcome::success(true));
  EXPECT_EQ(carrierRoutes(), std::vector<std::string>{});
  EXPECT_EQ(journal(), std::vector<std::string>{});
}

TEST_F(CarrierRouteJournalTest, OnlyRoutesTheStartMadeAreJournalledAndTheShutdownTakesThemOut) {
  // A host route to one carrier that someone else made before the start stays theirs.
  ipPort->createRoute({.luid = ethernet,
                       .destination = {ipOf("203.0.113.8"), 32},
                       .nextHop = ipOf("192.168.1.1"),
                       .metric = 1});
  ASSERT_EQ(draxo("connect", connectArgs()), MethodOutcome::success(true));
  EXPECT_EQ(journal(), std::vector<std::string>{carrierEntry("203.0.113.7", "192.168.1.1")});

  whileTimeMoves([this] { ShutdownVpnBridge(*bridge); });
  EXPECT_EQ(journal(), std::vector<std::string>{});
  EXPECT_EQ(carrierRoutes(), std::vector<std::string>{"Ethernet 203.0.113.8/32 via 192.168.1.1 metric 1"});
}

// The record is outside input at start-up: what does not have the journal's form is dropped
// without touching a route, and the record goes.
TEST_F(CarrierRouteJournalTest, AMalformedRecordTouchesNoRoute) {
  ipPort->createRoute({.luid = ethernet,
                       .destination = {ipOf("203.0.113.9"), 32},
                       .nextHop = ipOf("192.168.1.1"),
                       .metric = 1});
  auto& registry = host.facet<pw::sim::SimRegistry>();
  const std::string luid = std::to_string(ethernet);
  registry.setMultiString(pw::RegistryHive::localMachine, system_dns::kProductKey, kCarrierRoutesValue,
                          {"203.0.113.9", "203.0.113.9 0 192.168.1.1", "203.0.113.9/32 " + luid,
                           "203.0.113.9 " + luid + " gateway", "host.example " + luid, "203.0.113.9 x" + luid,
                           "203.0.113.9  " + luid + " 192.168.1.1"});
  killAndRestart();
  EXPECT_EQ(carrierRoutes(), std::vector<std::string>{"Ethernet 203.0.113.9/32 via 192.168.1.1 metric 1"});
  EXPECT_EQ(journal(), std::vector<std::string>{});

  registry.setString(pw::RegistryHive::localMachine, system_dns::kProductKey, kCarrierRoutesValue, "not a list");
  killAndRestart();
  EXPECT_EQ(carrierRoutes().size(), 1u);
  EXPECT_FALSE(registry.read(pw::RegistryHive::localMachine, system_dns::kProductKey, kCarrierRoutesValue));
}

}  // namespace
}  // namespace korvel::runner
