// Protocol 2 end to end through the whole core, as the runner drives it: the built library
// loaded with dlopen, owned starts whose start options carry a feature grant signed by the
// test trust root, the test node under sshd serving both protocols (its broker joins the
// protocol 2 carriers of a session), and the kernel's TCP in the applications' namespace
// reaching a destination through the adapter. What the tests look at is what the core's
// interface reports: the journal's "carrier ready" line and the supervision's pool line
// (the carrier status), the quality reply's connect stages and metrics.
//
// - A grant of "v2" alone races protocol 2 against protocol 1, and a node that serves
//   protocol 2 carries the tunnel on it.
// - When every protocol 2 carrier dies, the tunnel dials them again and goes on.
// - A node that refuses protocol 2 leaves the tunnel to protocol 1, and the status says why.
// - A grant of "v2" and "d2_hybrid" in the automatic mode runs both engines side by side:
//   concurrent bulk flows to a destination that has carried bulk go to protocol 1, the
//   others to protocol 2.
// - With protocol 2 cut off at the node, the hybrid pool opens new flows on protocol 1.
//
// The supervision writes its pool line when it first sees the tunnel up and then once a
// minute, so a test that reads counters from it waits up to a minute for a line written
// after its flows.

#include "native/draxo/e2e/draxo2_fixture.h"

#include <algorithm>
#include <future>
#include <string>
#include <vector>

namespace korvel::core::e2e {
namespace {

using namespace std::chrono_literals;
using korvel::testing::draxo_node::NodeSettings;

// The supervision's pool line comes once a minute; a little more than that.
constexpr auto kNextPoolLine = 75s;

class Draxo2ThroughTun : public Draxo2ThroughTunTest {
 protected:
  void stopTunnel() {
    EXPECT_EQ(core.take(core.StopOwned(id.c_str())), "OK");
    started = false;
    EXPECT_EQ(core.State(), 0);
  }
};

TEST_F(Draxo2ThroughTun, ARacedStartOnANodeWithProtocol2RunsTheTunnelOnProtocol2) {
  if (!startNode(NodeSettings{}, addresses.node)) return;
  const std::string link = platform::wintun::linuxInterfaceName(addresses.adapterName);
  const std::string reply = startOwned(grantOptions({"v2"}));
  ASSERT_TRUE(started) << reply;
  EXPECT_NE(core.take(core.Diagnostics()).find("carrier ready, protocol DRAXO/2"), std::string::npos)
      << core.take(core.Diagnostics());
  EXPECT_EQ(stageText("protocol"), "DRAXO/2");
  EXPECT_NE(stageText("v2_ready_ms"), "");

  ASSERT_FALSE(configureAdapter(link)) << configureAdapter(link).message();
  EXPECT_TRUE(echoFlow(kBulkBytes, 7)) << "the bulk echo through protocol 2 differs";
  EXPECT_EQ(echoesAtOnce(4, 256 * 1024), 4);
  EXPECT_TRUE(fetchPage());
  EXPECT_EQ(core.State(), 2);

  // The carrier status of a protocol 2 tunnel: the client's summary, then the plan's family.
  const std::string line =
      poolLine([](const std::string& l) { return l.find("pool DRAXO/2 ") != std::string::npos; }, 10s);
  EXPECT_NE(line.find("pool DRAXO/2 "), std::string::npos) << line;
  EXPECT_NE(line.find(" family=v4"), std::string::npos) << line;
  EXPECT_EQ(line.find("protocol=DRAXO/1"), std::string::npos) << line;
  // No protocol 1 pool carries this tunnel: the metrics hold no protocol 1 sessions.
  EXPECT_EQ(draxo1ReceivedBytes(), 0u);
  stopTunnel();
}

TEST_F(Draxo2ThroughTun, AProtocol2TunnelWhoseCarriersAllDieComesBackAndCarriesNewFlows) {
  if (!startNode(NodeSettings{}, addresses.node)) return;
  const std::string link = platform::wintun::linuxInterfaceName(addresses.adapterName);
  const std::string reply = startOwned(grantOptions({"v2"}));
  ASSERT_TRUE(started) << reply;
  ASSERT_EQ(stageText("protocol"), "DRAXO/2");
  ASSERT_FALSE(configureAdapter(link)) << configureAdapter(link).message();
  EXPECT_TRUE(echoFlow(256 * 1024, 11));

  const std::int64_t carriers = tunnelCarriers();
  ASSERT_GT(carriers, 0);
  const std::set<pid_t> before = peer->draxo2CarrierProcesses();
  ASSERT_FALSE(before.empty()) << "no protocol 2 carrier runs at the node";
  for (const pid_t carrier : before) ::kill(carrier, SIGKILL);
  // The pool dials carriers again (a new session, when the node let the old one go): the
  // node serves as many new ones as it lost, and the tunnel counts them all again.
  const auto renewed = [&] {
    std::size_t fresh = 0;
    for (const pid_t carrier : peer->draxo2CarrierProcesses()) {
      if (!before.contains(carrier)) ++fresh;
    }
    return fresh;
  };
  ASSERT_TRUE(waitFor([&] { return renewed() >= before.size() && tunnelCarriers() == carriers; }, 30s))
      << renewed() << " new protocol 2 carriers at the node; " << core.take(core.QualityMetrics());

  EXPECT_TRUE(echoFlow(kBulkBytes, 12)) << "the bulk echo after the carriers' loss differs";
  EXPECT_EQ(echoesAtOnce(3, 128 * 1024), 3);
  EXPECT_TRUE(fetchPage());
  EXPECT_EQ(core.State(), 2);
  const std::string line =
      poolLine([](const std::string& l) { return l.find("pool DRAXO/2 ") != std::string::npos; }, 10s);
  EXPECT_NE(line.find("pool DRAXO/2 "), std::string::npos) << line;
  stopTunnel();
}

TEST_F(Draxo2ThroughTun, ANodeRefusingProtocol2LeavesTheTunnelToProtocol1AndTheStatusSaysWhy) {
  // A node address of its own: the core remembers for a while which nodes failed protocol 2.
  NodeSettings refusing;
  refusing.draxo2ExitStatus = 126;  // protocol 2 not offered
  if (!startNode(refusing, secondNodeAddress())) return;
  const std::string link = platform::wintun::linuxInterfaceName(addresses.adapterName);
  const std::string reply = startOwned(grantOptions({"v2"}));
  ASSERT_TRUE(started) << reply;
  const std::string journal = core.take(core.Diagnostics());
  EXPECT_NE(journal.find("carrier ready, protocol DRAXO/1 (node has no DRAXO/2)"), std::string::npos) << journal;

  ASSERT_FALSE(configureAdapter(link)) << configureAdapter(link).message();
  EXPECT_TRUE(echoFlow(kBulkBytes, 8)) << "the bulk echo through protocol 1 differs";
  EXPECT_TRUE(fetchPage());

  const std::string line =
      poolLine([](const std::string& l) { return l.find(" features=") != std::string::npos; }, 10s);
  EXPECT_NE(line.find(" protocol=DRAXO/1 (node has no DRAXO/2)"), std::string::npos) << line;
  EXPECT_NE(line.find(" mode=auto"), std::string::npos) << line;
  EXPECT_GT(draxo1ReceivedBytes(), kBulkBytes);
  stopTunnel();
}

TEST_F(Draxo2ThroughTun, AHybridStartCarriesConcurrentBulkOnProtocol1AndTheOtherFlowsOnProtocol2) {
  if (!startNode(NodeSettings{}, addresses.node)) return;
  const std::string link = platform::wintun::linuxInterfaceName(addresses.adapterName);
  const std::string reply =
      startOwned(grantOptions({"v2", "d2_hybrid"}, json::Json::object({{"diagnostic_mode", "auto"}})));
  ASSERT_TRUE(started) << reply;
  EXPECT_NE(core.take(core.Diagnostics()).find("carrier ready, protocol DRAXO/1+2"), std::string::npos)
      << core.take(core.Diagnostics());
  EXPECT_EQ(stageText("protocol"), "DRAXO/1+2");
  const std::string first =
      poolLine([](const std::string& l) { return l.find("protocol=hybrid") != std::string::npos; }, 10s);
  EXPECT_NE(first.find("pool DRAXO/1+2 d1_muxes="), std::string::npos) << first;
  // Without bulk learning the mode is fixed.
  EXPECT_NE(first.find(" protocol=hybrid mode="), std::string::npos) << first;
  EXPECT_NE(first.find(" bulk=fixed"), std::string::npos) << first;

  ASSERT_FALSE(configureAdapter(link)) << configureAdapter(link).message();
  // Two bulk transfers to the destination, one after the other: nothing concurrent has been
  // learned yet, so both go to protocol 2, and the destination now has a bulk history.
  EXPECT_TRUE(echoFlow(kBulkBytes, 9));
  EXPECT_TRUE(echoFlow(kBulkBytes, 10));
  const std::uint64_t draxo1Before = draxo1ReceivedBytes();
  // Six bulk flows opened at once to it: those after the first come within the learned
  // window with others active, so the classifier sends them to protocol 1.
  EXPECT_EQ(echoesAtOnce(6, 2u << 20), 6);
  // Short flows one after another (at least the first of them) and the web page, a
  // destination without a bulk history: protocol 2.
  for (unsigned i = 0; i < 3; ++i) EXPECT_TRUE(echoFlow(4096, 20 + i));
  EXPECT_TRUE(fetchPage());
  EXPECT_GT(draxo1ReceivedBytes(), draxo1Before + (2u << 20)) << "no bulk flow went over protocol 1";

  const std::string line = poolLine(
      [](const std::string& l) {
        return l.find("protocol=hybrid") != std::string::npos && counterIn(l, "d1_opens=").value_or(0) > 0 &&
               counterIn(l, "d2_opens=").value_or(0) > 0;
      },
      kNextPoolLine);
  EXPECT_GE(counterIn(line, "d1_opens=").value_or(0), 1u) << line;
  EXPECT_GE(counterIn(line, "d2_opens=").value_or(0), 5u) << line;
  EXPECT_GE(counterIn(line, "d2_carriers=").value_or(0), 1u) << line;
  // Megabytes received on each engine (the whole part).
  EXPECT_GE(counterIn(line, "d1_rx_mib=").value_or(0), 1u) << line;
  EXPECT_GE(counterIn(line, "d2_rx_mib=").value_or(0), 4u) << line;
  EXPECT_EQ(core.State(), 2);
  stopTunnel();
}

TEST_F(Draxo2ThroughTun, WithProtocol2CutAtTheNodeTheHybridPoolOpensNewFlowsOnProtocol1) {
  if (!startNode(NodeSettings{}, addresses.node)) return;
  const std::string link = platform::wintun::linuxInterfaceName(addresses.adapterName);
  const std::string reply = startOwned(grantOptions({"v2", "d2_hybrid"}));
  ASSERT_TRUE(started) << reply;
  // The pool line written when the tunnel came up: both engines' carrier counts.
  const std::string first = poolLine(
      [](const std::string& l) { return counterIn(l, "d2_carriers=").value_or(0) > 0; }, 10s);
  const std::optional<std::uint64_t> draxo1Carriers = counterIn(first, "d1_muxes=");
  ASSERT_TRUE(draxo1Carriers && *draxo1Carriers > 0) << first;
  ASSERT_FALSE(configureAdapter(link)) << configureAdapter(link).message();
  EXPECT_TRUE(echoFlow(64 * 1024, 30));
  ASSERT_FALSE(peer->draxo2CarrierProcesses().empty()) << "no protocol 2 carrier runs at the node";

  // The node refuses protocol 2 carriers from now on, and every carrier it serves dies.
  NodeSettings refusing;
  refusing.draxo2ExitStatus = 126;
  ASSERT_TRUE(peer->writeSettings(refusing));
  for (const pid_t carrier : peer->draxo2CarrierProcesses()) ::kill(carrier, SIGKILL);
  ASSERT_TRUE(waitFor([&] { return peer->draxo2CarrierProcesses().empty(); }, 10s));
  // Until the client sees its carriers gone, a flow may still open on protocol 2 and then
  // die with them: the test's flows begin once the tunnel counts protocol 1's carriers alone.
  ASSERT_TRUE(waitFor([&] { return tunnelCarriers() == static_cast<std::int64_t>(*draxo1Carriers); }, 30s))
      << core.take(core.QualityMetrics());

  // New flows still open and carry their bytes: protocol 1 takes them.
  for (unsigned i = 0; i < 4; ++i) EXPECT_TRUE(echoFlow(16 * 1024, 40 + i)) << "flow " << i;
  EXPECT_EQ(echoesAtOnce(3, 512 * 1024), 3);
  EXPECT_TRUE(fetchPage());
  EXPECT_EQ(core.State(), 2);

  const std::string line = poolLine(
      [](const std::string& l) {
        return l.find("protocol=hybrid") != std::string::npos && counterIn(l, "d1_opens=").value_or(0) >= 8;
      },
      kNextPoolLine);
  EXPECT_GE(counterIn(line, "d1_opens=").value_or(0), 8u) << line;
  EXPECT_EQ(counterIn(line, "d2_carriers=").value_or(1), 0u) << line;
  EXPECT_GE(counterIn(line, "fallback=").value_or(0), 1u) << line;
  stopTunnel();
}

}  // namespace
}  // namespace korvel::core::e2e
