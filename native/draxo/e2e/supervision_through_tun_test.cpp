// The engine's supervision end to end, through the built library as the runner drives it:
// a tunnel whose node stays away past the stall window is restarted on the same adapter
// once the node is back and carries traffic again (this one takes about a minute); a renewal with a later expiry replaces the profile in place, the
// tunnel, the adapter and an open connection staying; a node that revokes the device's
// access ends the restarts, and the status says why.

#include "native/draxo/e2e/core_fixture.h"

namespace korvel::core::e2e {
namespace {

using namespace std::chrono_literals;
using korvel::testing::draxo_node::NodeSettings;

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Sends `payload` and reads as many bytes back, leaving the connection open.
bool roundTrip(int fd, const std::string& payload) {
  if (::send(fd, payload.data(), payload.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(payload.size())) return false;
  std::string back;
  char buffer[4096];
  while (back.size() < payload.size()) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    back.append(buffer, static_cast<std::size_t>(n));
  }
  return back == payload;
}

class SupervisionThroughTun : public CoreThroughTunTest {
 protected:
  // An owned start of the test node's profile; answers the start reply.
  std::string startOwned() {
    core.ClearDiagnostics();
    if (core.take(core.PrepareStart(id.c_str(), "", 0)) != "OK") return "prepare failed";
    const std::string seed = readSeedBase64(peer->sshd().clientSeedFile());
    const std::string reply = core.take(core.StartPrepared(id.c_str(), envelope().c_str(), seed.c_str(),
                                                           root.trustRootsText().c_str(),
                                                           addresses.adapterName.c_str()));
    started = reply.rfind("OK carriers=", 0) == 0;
    return reply;
  }
};

TEST_F(SupervisionThroughTun, ALostNodeIsRestartedOnTheSameAdapterAndTrafficFlowsAgain) {
  id = "5e000000000000000000000000000001";
  const std::string link = platform::wintun::linuxInterfaceName(addresses.adapterName);
  const std::string reply = startOwned();
  ASSERT_TRUE(started) << reply;
  ASSERT_FALSE(configureAdapter(link)) << configureAdapter(link).message();
  int fd = connectFromApplications(addresses.destination, destination->port());
  ASSERT_GE(fd, 0) << std::strerror(errno);
  ASSERT_TRUE(roundTrip(fd, std::string(32768, 'a')));
  ::close(fd);
  const std::string linkBefore = applications->ip({"link", "show", link}).output;

  // The node becomes unreachable: every carrier connection ends and redials are refused.
  const std::uint16_t nodePort = relay->port();
  relay.reset();
  ASSERT_TRUE(waitFor([&] { return core.State() == 1; }, 30s)) << "state stayed " << core.State();
  // The tunnel's pool redials on its own; once it has stood without a carrier for a minute
  // (or died sooner) supervision restarts it, and the restart fails while the node is away:
  // then there is no tunnel at all.
  ASSERT_TRUE(waitFor([&] { return core.take(core.QualityMetrics()) == R"({"live":false})"; }, 90s))
      << core.take(core.QualityMetrics());
  EXPECT_EQ(core.State(), 1);
  const std::string away = core.take(core.Status());
  EXPECT_EQ(away.find(R"("error":"")"), std::string::npos) << away;

  relay = std::make_unique<TcpServer>(addresses.node, peer->sshd().port(), nodePort);
  ASSERT_EQ(relay->port(), nodePort) << "cannot listen on the node's port again";
  ASSERT_TRUE(waitFor([&] { return core.State() == 2; }, 60s))
      << "state stayed " << core.State() << "; " << core.take(core.Status());

  // The adapter is the one configured before: its routes still lead into the tunnel.
  EXPECT_EQ(applications->ip({"link", "show", link}).output.substr(0, 3), linkBefore.substr(0, 3));
  fd = connectFromApplications(addresses.destination, destination->port());
  ASSERT_GE(fd, 0) << std::strerror(errno);
  EXPECT_TRUE(roundTrip(fd, std::string(32768, 'b')));
  ::close(fd);
  const std::string quality = core.take(core.QualityMetrics());
  EXPECT_NE(quality.find("\"live\":true"), std::string::npos) << quality;
  // The supervision's restart, not the start, brought the second carrier up.
  const std::string journal = core.take(core.Diagnostics());
  EXPECT_GE(occurrences(journal, "carrier ready, protocol DRAXO/1"), 2u) << journal;

  EXPECT_EQ(core.take(core.StopOwned(id.c_str())), "OK");
  started = false;
  EXPECT_EQ(core.State(), 0);
  EXPECT_FALSE(applications->ip({"link", "show", link}).ok());
}

TEST_F(SupervisionThroughTun, ARenewalWithALaterExpiryKeepsTheTunnelTheAdapterAndOpenFlows) {
  id = "5e000000000000000000000000000002";
  const std::string link = platform::wintun::linuxInterfaceName(addresses.adapterName);
  const std::string reply = startOwned();
  ASSERT_TRUE(started) << reply;
  ASSERT_FALSE(configureAdapter(link)) << configureAdapter(link).message();
  const int fd = connectFromApplications(addresses.destination, destination->port());
  ASSERT_GE(fd, 0) << std::strerror(errno);
  ASSERT_TRUE(roundTrip(fd, std::string(16384, 'c')));
  const std::string linkBefore = applications->ip({"link", "show", link}).output;

  const std::string renewed = envelope(30min);
  EXPECT_EQ(core.take(core.RenewOwned(id.c_str(), renewed.c_str(), root.trustRootsText().c_str(), "", 0)), "OK");
  // The same tunnel goes on: no restart within the next passes, the flow stays open.
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(core.State(), 2);
  EXPECT_EQ(occurrences(core.take(core.Diagnostics()), "carrier ready"), 1u);
  EXPECT_TRUE(roundTrip(fd, std::string(16384, 'd')));
  ::close(fd);
  EXPECT_EQ(applications->ip({"link", "show", link}).output, linkBefore);

  // A renewal naming another carrier is refused and changes nothing.
  draxo::Profile other = korvel::testing::draxo_signing::sampleProfile(time::SystemClock::instance().wallNow() + 1h);
  other.Endpoint.Host = peerSetting("KORVEL_E2E_OTHER_NODE_ADDRESS", "10.201.0.77");
  other.Endpoint.Port = relay->port();
  other.Endpoint.IPv6.clear();
  other.Credential.PublicKey = peer->sshd().clientSigner()->publicKey().authorizedKeyText();
  const std::string moved = korvel::testing::draxo_signing::signProfile(root, other).marshalJSON();
  EXPECT_EQ(core.take(core.RenewOwned(id.c_str(), moved.c_str(), root.trustRootsText().c_str(), "", 0)),
            "ERR draxo: renewed profile does not match the running tunnel");
  EXPECT_EQ(core.State(), 2);

  EXPECT_EQ(core.take(core.StopOwned(id.c_str())), "OK");
  started = false;
}

TEST_F(SupervisionThroughTun, ARevokedDeviceStopsTheRestartsAndTheStatusSaysWhy) {
  id = "5e000000000000000000000000000003";
  NodeSettings revoking;
  revoking.sessionError =
      korvel::testing::draxo_node::TimedFault{.afterMs = 2000, .code = draxo::AccessRevoked.value()};
  ASSERT_TRUE(peer->writeSettings(revoking));
  const std::string reply = startOwned();
  ASSERT_TRUE(started) << reply;

  std::string status;
  ASSERT_TRUE(waitFor(
      [&] {
        status = core.take(core.Status());
        return status.find("draxo: restarts stopped: ") != std::string::npos;
      },
      30s))
      << status;
  EXPECT_NE(status.find("draxo: restarts stopped: draxo error 6 (AccessRevoked)"), std::string::npos)
      << status;
  EXPECT_EQ(core.State(), 1);
  // No restart follows: the start's own carrier is the only one the journal saw.
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(occurrences(core.take(core.Diagnostics()), "carrier ready"), 1u);
  EXPECT_EQ(core.State(), 1);
  // The dead tunnel's reason stays in the quality reply.
  const std::string quality = core.take(core.QualityMetrics());
  EXPECT_NE(quality.find("\"last_error\""), std::string::npos) << quality;

  EXPECT_EQ(core.take(core.StopOwned(id.c_str())), "OK");
  started = false;
  EXPECT_EQ(core.State(), 0);
}

TEST_F(SupervisionThroughTun, AStopWhileARestartDialsEndsItPromptlyAndLeavesNothing) {
  id = "5e000000000000000000000000000004";
  const std::string link = platform::wintun::linuxInterfaceName(addresses.adapterName);
  const std::string reply = startOwned();
  ASSERT_TRUE(started) << reply;

  // The node's address now accepts connections and never speaks: redials and restarts wait
  // in their SSH handshake.
  const std::uint16_t nodePort = relay->port();
  relay.reset();
  const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  ::setsockopt(silent, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(nodePort);
  ASSERT_EQ(::inet_pton(AF_INET, addresses.node.c_str(), &at.sin_addr), 1);
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << std::strerror(errno);
  ASSERT_EQ(::listen(silent, 64), 0);
  ASSERT_TRUE(waitFor([&] { return core.take(core.QualityMetrics()) == R"({"live":false})"; }, 120s))
      << core.take(core.QualityMetrics());
  std::this_thread::sleep_for(300ms);

  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(core.take(core.StopOwned(id.c_str())), "OK");
  started = false;
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  EXPECT_EQ(core.State(), 0);
  EXPECT_FALSE(korvel::testing::netns::runCommand({"ip", "link", "show", link}).ok());
  EXPECT_EQ(core.take(core.QualityMetrics()), R"({"live":false})");
  ::close(silent);
}

TEST_F(SupervisionThroughTun, ARestartTheNodeRefusesForGoodEndsTheRestarts) {
  id = "5e000000000000000000000000000005";
  const std::string reply = startOwned();
  ASSERT_TRUE(started) << reply;
  // The node goes away until the tunnel is gone; when it is back it refuses every new
  // session: the device's authorization expired.
  const std::uint16_t nodePort = relay->port();
  relay.reset();
  ASSERT_TRUE(waitFor([&] { return core.take(core.QualityMetrics()) == R"({"live":false})"; }, 120s));
  NodeSettings refusing;
  refusing.handshakeErrorCode = draxo::AuthorizationExpired.value();
  ASSERT_TRUE(peer->writeSettings(refusing));
  relay = std::make_unique<TcpServer>(addresses.node, peer->sshd().port(), nodePort);
  ASSERT_EQ(relay->port(), nodePort);

  std::string status;
  ASSERT_TRUE(waitFor(
      [&] {
        status = core.take(core.Status());
        return status.find("draxo: restarts stopped: ") != std::string::npos;
      },
      90s))
      << status;
  EXPECT_NE(status.find("draxo: restarts stopped: draxo error 5 (AuthorizationExpired)"), std::string::npos)
      << status;
  EXPECT_EQ(core.State(), 1);
  const std::size_t relayed = relay->connections();
  // Nothing dials the node any more.
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(relay->connections(), relayed);

  // A renewal lifts the halt and the restart is tried at once (and refused again).
  EXPECT_EQ(core.take(core.RenewOwned(id.c_str(), envelope(30min).c_str(), root.trustRootsText().c_str(), "", 0)),
            "OK");
  EXPECT_TRUE(waitFor([&] { return relay->connections() > relayed; }, 5s));

  EXPECT_EQ(core.take(core.StopOwned(id.c_str())), "OK");
  started = false;
  EXPECT_EQ(core.State(), 0);
}

}  // namespace
}  // namespace korvel::core::e2e
