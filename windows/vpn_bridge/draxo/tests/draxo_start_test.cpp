// Draxo starts and stops through the channel, over the simulated host and the fake core: what
// a connect installs (carrier host routes, the adapter's address and DNS, the split default
// routes, the IPv6 block, the DNS filter session), that a disconnect removes all of it and
// can be repeated, that a failed start tears down, the owned-operation rules as the app sees
// them, and that the UI thread's queries answer while a start blocks in the core.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/crypto/base64.h"
#include "native/draxo/capi/exports/draxo_core.h"
#include "windows/vpn_bridge/draxo/owned_operation/operation_registry.h"
#include "windows/vpn_bridge/draxo/stop/draxo_stop.h"
#include "windows/vpn_bridge/draxo/tests/draxo_tunnel_world.h"

namespace korvel::runner {
namespace {

using namespace draxo_testing;

class DraxoStartTest : public DraxoTunnelWorld {};

TEST_F(DraxoStartTest, AConnectInstallsTheTunnelsRoutesAddressAndDnsLimitAndADisconnectRemovesThemAll) {
  ASSERT_EQ(draxo("connect", connectArgs()), MethodOutcome::success(true));

  // The core got the reservation, then the start with the seed in Base64 and the adapter name.
  EXPECT_EQ(fake->arguments("DraxoPrepareStart", 0), std::string(R"([")") + kId + R"(","draxo2",0])");
  EXPECT_EQ(fake->arguments("DraxoStartPrepared", 0),
            std::string(R"([")") + kId + R"(","signed-envelope",")" + crypto::base64Encode(kSeed) +
                R"(","{\"roots\":[]}","KorvelVPN DRAXO"])");
  const std::vector<std::string> expected = {
      "Ethernet 0.0.0.0/0 via 192.168.1.1 metric 0",
      "Ethernet 203.0.113.7/32 via 192.168.1.1 metric 1",
      "Ethernet 203.0.113.8/32 via 192.168.1.1 metric 1",
      "KorvelVPN DRAXO 0.0.0.0/1 on-link metric 1",
      "KorvelVPN DRAXO 128.0.0.0/1 on-link metric 1",
      "KorvelVPN DRAXO 0.0.0.0/0 on-link metric 1",
  };
  auto installed = routes();
  std::sort(installed.begin(), installed.end());
  auto sortedExpected = expected;
  std::sort(sortedExpected.begin(), sortedExpected.end());
  EXPECT_EQ(installed, sortedExpected);
  EXPECT_EQ(routes(pw::IpFamily::ipv6).size(), 1u);  // the IPv6 block on loopback
  const auto addresses = ipPort->unicastAddressTable(pw::IpFamily::ipv4).value;
  EXPECT_TRUE(std::any_of(addresses.begin(), addresses.end(), [&](const pw::UnicastAddressRow& row) {
    return row.luid == adapter && row.address == ipOf("10.203.0.2") && row.onLinkPrefixLength == 32;
  }));
  EXPECT_EQ(ipPort->ipInterfaceEntry(adapter, pw::IpFamily::ipv4).value.mtu, 1400u);
  EXPECT_EQ(simDns.interfaceSettings(adapter)->staticServers,
            (std::optional<std::vector<std::string>>{{"10.203.0.1", "10.203.0.9"}}));
  EXPECT_EQ(simWfp.openSessions(), 1u);
  EXPECT_FALSE(simWfp.filters().empty());
  EXPECT_EQ(simDns.flushes().size(), 1u);
  EXPECT_EQ(bridge->activeProtocol, "korvel-draxo");
  EXPECT_EQ(bridge->engineState, 2);
  EXPECT_EQ(bridge->activeFeatures, "draxo2");

  // The queries see the published tunnel.
  fake->setIntReply("DraxoState", 2);
  fake->setIntReply("DraxoIsRunning", 1);
  EXPECT_EQ(draxo("status"), MethodOutcome::success("connected"));
  const std::int64_t index = adapterIndex;
  EXPECT_EQ(draxo("routeCheck"), MethodOutcome::success(EncodableMap{
                                     {"known", true}, {"captured", true}, {"tunnel_if", index}, {"best_if", index}}));
  EXPECT_EQ(draxo("adapterState"),
            MethodOutcome::success(EncodableMap{{"known", true}, {"ipv4", true}, {"dns", false}}));

  ASSERT_EQ(draxo("disconnect", EncodableMap{{"operation_id", kId}}), MethodOutcome::success(true));
  EXPECT_EQ(fake->calls("DraxoStopOwned"), 1);
  expectNothingLeft();
  EXPECT_EQ(bridge->draxoOperations.current, nullptr);
  fake->setIntReply("DraxoState", 0);
  EXPECT_EQ(draxo("status"), MethodOutcome::success("disconnected"));

  // Repeating is harmless: the id drained, and a second pass over the empty record succeeds.
  EXPECT_EQ(draxo("disconnect", EncodableMap{{"operation_id", kId}}), MethodOutcome::success(true));
  std::lock_guard engine(bridge->engineLock);
  EXPECT_TRUE(StopDraxo(*bridge, nullptr));
  EXPECT_EQ(fake->calls("DraxoStopOwned"), 1);
}

TEST_F(DraxoStartTest, AFailedStartTearsDownWhatItInstalledAndAnswersWhy) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    MethodOutcome answer;
  };
  const std::string bypass = "system traffic would bypass the tunnel: the best route leaves through interface ";
  const std::vector<Case> cases = {
      {"the core refuses the start",
       [this] { fake->setReply("DraxoStartPrepared", "ERR draxo: start tunnel: refused"); },
       MethodOutcome::error("HANDSHAKE_FAILED", "draxo: start tunnel: refused")},
      {"the core refuses the profile",
       [this] {
         fake->setReply("DraxoStartPrepared", "ERR draxo: profile rejected: draxo error 4 (envelope 2 bytes)");
       },
       MethodOutcome::error("INVALID_CONFIG", "draxo: profile rejected: draxo error 4 (envelope 2 bytes)")},
      {"the core names no adapter",
       [this] { fake->setReply("DraxoStartPrepared", "OK carriers=203.0.113.7"); },
       MethodOutcome::error("ROUTES_NOT_APPLIED", "Original adapter identity is unavailable")},
      {"the reservation is refused",
       [this] { fake->setReply("DraxoPrepareStart", "ERR draxo: already running or stopping"); },
       MethodOutcome::error("OPERATION_BUSY", "ERR draxo: already running or stopping")},
      {"DNS cannot be limited to the tunnel",
       [this] { simWfp.failStep(pw::sim::WfpStep::openEngine, 5); },
       MethodOutcome::error("ROUTES_NOT_APPLIED", "Original DNS limit to the tunnel could not be installed")},
  };
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake->reset();
    fake->setReply("DraxoStartPrepared", upReply());
    simWfp.clearFailures();
    c.arrange();
    const std::string id = std::string(31, '0') + std::to_string(++serial);
    EXPECT_EQ(draxo("connect", connectArgs(id)), c.answer);
    expectNothingLeft();
    // Drained and retired: the next start is admitted.
    EXPECT_EQ(bridge->draxoOperations.current, nullptr);
    EXPECT_EQ(draxo("disconnect", EncodableMap{{"operation_id", id}}), MethodOutcome::success(true));
  }
}

TEST_F(DraxoStartTest, ADefaultRouteStillCapturedElsewhereAfterTheRetryFailsTheStart) {
  // A more specific route on another VPN wins the probe address over the half routes.
  const auto other = sim.addInterface({.alias = "Other", .description = "Other VPN", .type = pw::InterfaceType::propVirtual});
  ipPort->createRoute({.luid = other, .destination = {ipOf("1.0.0.0"), 8}, .metric = 1});
  initialRoutes = routes();
  const auto answer = draxoWhileTimeMoves("connect", connectArgs());
  ASSERT_TRUE(answer.isError());
  EXPECT_EQ(answer.errorCode(), "ROUTES_NOT_APPLIED");
  const std::string otherIndex = std::to_string(ipPort->luidToIndex(other).value);
  EXPECT_EQ(answer.errorMessage(), "system traffic would bypass the tunnel: the best route leaves through interface " +
                                       otherIndex + ", not the DRAXO adapter (" + std::to_string(adapterIndex) + ")");
  expectNothingLeft();
}

TEST_F(DraxoStartTest, ArgumentsAndOwnershipAreCheckedBeforeAnythingStarts) {
  EncodableMap noSeed = connectArgs("0123456789ABCDEF0123456789abcdef");
  noSeed.erase(EncodableValue("seed"));
  EncodableMap validIdNoSeed = connectArgs();
  validIdNoSeed.erase(EncodableValue("seed"));
  EncodableMap noRoots = connectArgs();
  noRoots.set("trust_roots", "");
  struct Case {
    const char* method;
    EncodableValue args;
    MethodOutcome answer;
  };
  const std::vector<Case> cases = {
      {"connect", EncodableValue("not a map"), MethodOutcome::error("INVALID_ARGS", "Expected map arguments")},
      {"connect", noRoots, MethodOutcome::error("MISSING_ARGS", "profile and trust_roots are required")},
      {"connect", noSeed, MethodOutcome::error("OPERATION_OWNER_REQUIRED", "Expected original operation_id")},
      {"connect", validIdNoSeed, MethodOutcome::error("MISSING_ARGS", "Original identity seed is required")},
      {"disconnect", EncodableValue("x"), MethodOutcome::error("OPERATION_OWNER_REQUIRED", "Expected original stop arguments")},
      {"disconnect", EncodableMap{{"operation_id", 7}},
       MethodOutcome::error("OPERATION_OWNER_REQUIRED", "Expected original operation_id")},
      {"disconnect", EncodableMap{{"operation_id", kOtherId}},
       MethodOutcome::error("OPERATION_UNKNOWN", "Stop cannot borrow the current Windows owner")},
      {"renew", EncodableMap{{"operation_id", "short"}},
       MethodOutcome::error("OPERATION_OWNER_REQUIRED", "Renew requires the original physical operation_id")},
      {"renew", EncodableMap{{"operation_id", kId}, {"profile", "p"}, {"trust_roots", "r"}},
       MethodOutcome::error("OPERATION_UNKNOWN", "Renew cannot borrow the current Windows owner")},
  };
  for (const auto& c : cases) EXPECT_EQ(draxo(c.method, c.args), c.answer) << c.method;
  EXPECT_EQ(fake->calls("DraxoPrepareStart"), 0);
  EXPECT_EQ(bridge->draxoOperations.current, nullptr);
}

TEST_F(DraxoStartTest, AnAppIdStartsOnceAndAStopMustNameItsOwner) {
  ASSERT_EQ(draxo("connect", connectArgs()), MethodOutcome::success(true));
  // Another start while this one is current, and a stop that names no owner.
  EXPECT_EQ(draxo("connect", connectArgs(kOtherId)),
            MethodOutcome::error("OPERATION_BUSY", "Previous Windows operation has not physically drained"));
  EXPECT_EQ(draxo("disconnect"), MethodOutcome::error("OPERATION_UNKNOWN", "Stop cannot borrow the current Windows owner"));

  // Renewal of the published operation: exactly "OK" renews.
  fake->setReply("DraxoRenewOwned", "OK but not quite");
  const EncodableMap renewArgs{{"operation_id", kId}, {"profile", "p2"}, {"trust_roots", "r2"}, {"features", "f2"}};
  EXPECT_EQ(draxo("renew", renewArgs), MethodOutcome::success(false));
  EXPECT_EQ(bridge->activeFeatures, "draxo2");
  fake->setReply("DraxoRenewOwned", "OK");
  EXPECT_EQ(draxo("renew", renewArgs), MethodOutcome::success(true));
  EXPECT_EQ(bridge->activeFeatures, "f2");

  ASSERT_EQ(draxo("disconnect", EncodableMap{{"operation_id", kId}}), MethodOutcome::success(true));
  // Drained: the same id never starts again in this process; a stop naming it is done.
  EXPECT_EQ(draxo("connect", connectArgs()),
            MethodOutcome::error("OPERATION_BUSY", "Previous Windows operation has not physically drained"));
  EXPECT_EQ(draxo("disconnect", EncodableMap{{"operation_id", kId}}), MethodOutcome::success(true));
}

TEST_F(DraxoStartTest, ARunnerMadeIdIsStoppedOnlyWithoutAnIdAndIsNotRememberedAfterwards) {
  ASSERT_EQ(draxo("connect", connectArgs("")), MethodOutcome::success(true));
  const std::string made = fake->arguments("DraxoPrepareStart", 0).substr(2, 32);
  EXPECT_TRUE(owned_draxo::IsOwnedOperationId(made)) << made;
  EXPECT_EQ(draxo("disconnect", EncodableMap{{"operation_id", made}}),
            MethodOutcome::error("OPERATION_UNKNOWN", "Stop cannot borrow the current Windows owner"));
  EXPECT_EQ(draxo("disconnect"), MethodOutcome::success(true));
  EXPECT_EQ(draxo("disconnect"), MethodOutcome::error("OPERATION_UNKNOWN", "Stop cannot borrow the current Windows owner"));
  expectNothingLeft();
}

TEST_F(DraxoStartTest, AStartWhileAnotherProtocolHoldsTheAdapterIsRefusedWithoutTheCore) {
  bridge->activeProtocol = "wireguard";
  bridge->engineState = 2;
  EXPECT_EQ(draxo("connect", connectArgs()),
            MethodOutcome::error("OPERATION_BUSY", "Previous protocol still owns the adapter"));
  EXPECT_EQ(fake->calls("DraxoPrepareStart"), 0);
  EXPECT_EQ(bridge->activeProtocol, "wireguard");
  EXPECT_EQ(bridge->draxoOperations.current, nullptr);
  // Nothing ran under the id: a stop naming it is not told that it drained a tunnel, and the
  // id stays used.
  EXPECT_FALSE(owned_draxo::IsDrainedOperationId(bridge->draxoOperations, kId));
  EXPECT_EQ(draxo("disconnect", EncodableMap{{"operation_id", kId}}),
            MethodOutcome::error("OPERATION_UNKNOWN", "Stop cannot borrow the current Windows owner"));
  EXPECT_EQ(bridge->engineState, 2);
  bridge->activeProtocol.clear();
  bridge->engineState = 0;
  EXPECT_EQ(draxo("connect", connectArgs()),
            MethodOutcome::error("OPERATION_BUSY", "Previous Windows operation has not physically drained"));
}

TEST_F(DraxoStartTest, QueriesAnswerWhileAStartBlocksInTheCoreAndAStopReleasesIt) {
  fake->holdStarts(true);
  auto connecting = send(kDraxoChannelName, "connect", connectArgs());
  ASSERT_TRUE(settleUntil([&] { return fake->heldStarts() == 1; }));

  // The UI thread is not held up by the blocked start.
  EXPECT_EQ(draxo("status"), MethodOutcome::success("connecting"));
  EXPECT_EQ(draxo("routeCheck"), MethodOutcome::success(EncodableMap{
                                     {"known", false}, {"captured", false}, {"tunnel_if", std::int64_t{0}},
                                     {"best_if", std::int64_t{0}}}));
  EXPECT_TRUE(draxo("capabilities").isSuccess());

  // The stop releases the core's start, which then answers as the core does when stopped.
  fake->setReply("DraxoStartPrepared", std::string(DRAXO_REPLY_CANCELLED) + "draxo: stopped");
  auto stopping = send(kDraxoChannelName, "disconnect", EncodableMap{{"operation_id", kId}});
  ASSERT_TRUE(settleUntil([&] { return fake->calls("DraxoStopOwned") == 1; }));
  fake->holdStarts(false);
  EXPECT_EQ(await(connecting), MethodOutcome::error("CONNECT_CANCELLED", "OPERATION_CANCELLED: draxo: stopped"));
  EXPECT_EQ(await(stopping), MethodOutcome::success(true));
  EXPECT_EQ(fake->calls("DraxoStopOwned"), 1);  // released once, not again by either clean-up
  expectNothingLeft();
  EXPECT_EQ(bridge->draxoOperations.current, nullptr);
  EXPECT_EQ(draxo("status"), MethodOutcome::success("disconnected"));
}

TEST_F(DraxoStartTest, ACoreStopThatIsNotConfirmedKeepsTheOperationUntilALaterStopConfirmsIt) {
  fake->setReply("DraxoStartPrepared", "ERR draxo: start tunnel: refused");
  fake->setReply("DraxoStopOwned", "ERR draxo: busy");
  const auto answer = draxo("connect", connectArgs());
  EXPECT_EQ(answer, MethodOutcome::error("OWNED_CLEANUP_UNCONFIRMED",
                                         "HANDSHAKE_FAILED: draxo: start tunnel: refused; original resources have not drained"));
  EXPECT_NE(bridge->draxoOperations.current, nullptr);
  EXPECT_EQ(draxo("status"), MethodOutcome::success("connecting"));
  EXPECT_EQ(draxo("connect", connectArgs(kOtherId)),
            MethodOutcome::error("OPERATION_BUSY", "Previous Windows operation has not physically drained"));

  EXPECT_EQ(draxo("disconnect", EncodableMap{{"operation_id", kId}}),
            MethodOutcome::error("OWNED_CLEANUP_UNCONFIRMED", "Original Windows resources remain owned and unconfirmed"));
  fake->setReply("DraxoStopOwned", "OK");
  EXPECT_EQ(draxo("disconnect", EncodableMap{{"operation_id", kId}}), MethodOutcome::success(true));
  EXPECT_EQ(bridge->draxoOperations.current, nullptr);
  expectNothingLeft();
}

}  // namespace
}  // namespace korvel::runner
