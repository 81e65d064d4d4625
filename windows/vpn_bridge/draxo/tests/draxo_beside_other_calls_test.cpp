// A Draxo operation and the calls that come while it is current: a refused start, a stop
// naming another id, an outside tool's connect, the WireGuard route set-up and connect and
// the default-gateway recovery leave its tunnel, routes, DNS and registry entry as they are,
// and the stop naming it still takes it down. Over the simulated host and the fake core.

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "windows/vpn_bridge/draxo/owned_operation/operation_registry.h"
#include "windows/vpn_bridge/draxo/tests/draxo_tunnel_world.h"
#include "windows/vpn_bridge/routes/recovery/default_gateway_recovery.h"

namespace korvel::runner {
namespace {

using namespace draxo_testing;

constexpr const char* kWireGuardConfig =
    "[Interface]\nPrivateKey = a\nAddress = 10.8.0.2/32\n[Peer]\nPublicKey = b\nAllowedIPs = 0.0.0.0/0\n"
    "Endpoint = 198.51.100.7:51820\n";

class DraxoBesideOtherCallsTest : public DraxoTunnelWorld {
 protected:
  MethodOutcome vpn(const std::string& method, EncodableValue args = {}) {
    return call(kVpnChannelName, method, std::move(args));
  }
  // What a Draxo tunnel has on the machine.
  struct Footprint {
    std::vector<std::string> routes;
    std::optional<pw::sim::SimDnsInterface> adapterDns;
    std::size_t filterSessions = 0;
    bool operator==(const Footprint&) const = default;
  };
  Footprint footprint() { return {routes(), simDns.interfaceSettings(adapter), simWfp.openSessions()}; }
};

TEST_F(DraxoBesideOtherCallsTest, ARefusedStartAndForeignCallsLeaveTheLiveOperationAndItsStopStopsIt) {
  ASSERT_EQ(draxo("connect", connectArgs()), MethodOutcome::success(true));
  fake->setIntReply("DraxoState", 2);
  fake->setIntReply("DraxoIsRunning", 1);
  const owned_draxo::OperationPtr live = bridge->draxoOperations.current;
  const Footprint up = footprint();
  const int prepares = fake->calls("DraxoPrepareStart");
  const int appRoutes = fake->calls("DraxoSetAppRoutes");

  // A start with a new id while this one runs, with application routes of its own.
  EncodableMap second = connectArgs(kOtherId);
  second.set("app_routes", EncodableMap{{"enabled", true}});
  EXPECT_EQ(draxo("connect", second),
            MethodOutcome::error("OPERATION_BUSY", "Previous Windows operation has not physically drained"));
  // A stop naming the refused id: nothing runs under it, and the answer says so.
  EXPECT_EQ(draxo("disconnect", EncodableMap{{"operation_id", kOtherId}}),
            MethodOutcome::error("OPERATION_UNKNOWN", "Stop cannot borrow the current Windows owner"));
  // An outside tool's connect that its engine refuses, and that engine's own status and stop.
  EXPECT_EQ(vpn("connect", EncodableMap{{"config", "{}"}, {"protocol", "vless"}}),
            MethodOutcome::error("CONNECT_FAILED",
                                 "Another tunnel (korvel-draxo) is running; disconnect it before starting Xray"));
  EXPECT_EQ(vpn("status"), MethodOutcome::success("disconnected"));
  EXPECT_EQ(vpn("disconnect"), MethodOutcome::success(true));

  EXPECT_EQ(bridge->draxoOperations.current, live);
  EXPECT_EQ(footprint(), up);
  EXPECT_EQ(fake->calls("DraxoPrepareStart"), prepares);
  EXPECT_EQ(fake->calls("DraxoSetAppRoutes"), appRoutes);
  EXPECT_EQ(fake->calls("DraxoStopOwned"), 0);
  EXPECT_EQ(bridge->engineState, 2);
  EXPECT_EQ(bridge->activeProtocol, "korvel-draxo");
  EXPECT_EQ(draxo("status"), MethodOutcome::success("connected"));

  ASSERT_EQ(draxo("disconnect", EncodableMap{{"operation_id", kId}}), MethodOutcome::success(true));
  EXPECT_EQ(fake->calls("DraxoStopOwned"), 1);
  expectNothingLeft();
  fake->setIntReply("DraxoState", 0);
  EXPECT_EQ(draxo("status"), MethodOutcome::success("disconnected"));
  EXPECT_EQ(draxo("disconnect", EncodableMap{{"operation_id", kOtherId}}),
            MethodOutcome::error("OPERATION_UNKNOWN", "Stop cannot borrow the current Windows owner"));
}

// The facts the bridge hands to the WireGuard tunnel and to the gateway recovery name a
// Draxo operation while it is current, also one whose failed start could not be confirmed
// undone (its protocol is not recorded then): neither touches its routes or DNS.
TEST_F(DraxoBesideOtherCallsTest, TheWireGuardSetUpAndTheGatewayRecoveryLeaveACurrentDraxoOperationAlone) {
  struct Case {
    const char* name;
    const char* id;
    std::function<void()> arrange;
    MethodOutcome connected;
  };
  const std::vector<Case> cases = {
      {"published", kId, [] {}, MethodOutcome::success(true)},
      {"failed after the capture, its clean-up unconfirmed", kOtherId,
       [this] {
         simWfp.failStep(pw::sim::WfpStep::openEngine, 5);
         fake->setReply("DraxoStopOwned", "ERR draxo: busy");
       },
       MethodOutcome::error("OWNED_CLEANUP_UNCONFIRMED",
                            "ROUTES_NOT_APPLIED: Original DNS limit to the tunnel could not be installed; "
                            "original resources have not drained")},
  };
  const MethodOutcome refused = MethodOutcome::error(
      "CONNECT_FAILED", "Another tunnel (korvel-draxo) is running; disconnect it before starting WireGuard");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    ASSERT_EQ(draxo("connect", connectArgs(c.id)), c.connected);
    simWfp.clearFailures();
    const Footprint up = footprint();
    ASSERT_NE(std::find(up.routes.begin(), up.routes.end(), "KorvelVPN DRAXO 0.0.0.0/1 on-link metric 1"),
              up.routes.end());

    const routes::DraxoTunnelFacts facts = DraxoTunnelFactsOf(*bridge);
    EXPECT_TRUE(facts.ownedOperationCurrent);
    EXPECT_EQ(facts.tunnelAdapterLuid, adapter);
    EXPECT_TRUE(facts.live());

    EXPECT_EQ(vpn("wireguardSetupRoutes", EncodableMap{{"config", kWireGuardConfig}}), refused);
    EXPECT_EQ(vpn("wireguardConnect", EncodableMap{{"config", kWireGuardConfig}}), refused);
    {
      std::lock_guard engine(bridge->engineLock);
      routes::RecoverDefaultGatewayRoute(*ipPort, *registryPort, bridge->policy.interfaceDns, DraxoTunnelFactsOf(*bridge),
                                         bridge->log.sink());
    }
    EXPECT_EQ(footprint(), up);

    fake->setReply("DraxoStopOwned", "OK");
    ASSERT_EQ(draxo("disconnect", EncodableMap{{"operation_id", c.id}}), MethodOutcome::success(true));
    expectNothingLeft();
    EXPECT_FALSE(DraxoTunnelFactsOf(*bridge).live());
  }
}

}  // namespace
}  // namespace korvel::runner
