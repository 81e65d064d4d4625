// The whole core end to end, as the runner drives it: the built library loaded with dlopen,
// an owned start with a profile signed by the test trust root that names the test node
// under sshd, the adapter the core creates configured as the runner would configure it, the
// kernel's own TCP in a network namespace reaching a destination beside the node through
// the tunnel, and the stop that leaves nothing behind.
//
// Two namespaces: the test process enters one of its own (the core, sshd with the node, the
// destination and a relay giving sshd an address a profile may name); the adapter is then
// moved into a second one where the kernel plays the applications, so that the node's own
// dial to the destination and the application's connection to it never share a routing
// table. Every address and port is a setting (KORVEL_E2E_*).
//
// A profile names the node's login as the device's node user, which no account of this
// machine has: the test's own mount namespace shows sshd a passwd file with that user as
// another name of the account the harness logs in with.

#include "native/draxo/e2e/core_fixture.h"

#include <future>
#include <string>
#include <vector>

namespace korvel::core::e2e {
namespace {

using namespace std::chrono_literals;
using korvel::testing::draxo_node::NodeSettings;

TEST_F(CoreThroughTunTest, KernelTcpReachesTheDestinationThroughTheTunnelAndStopLeavesNothing) {
  const std::string link = platform::wintun::linuxInterfaceName(addresses.adapterName);
  ASSERT_EQ(core.take(core.PrepareStart(id.c_str(), "", 0)), "OK");
  const std::string seed = readSeedBase64(peer->sshd().clientSeedFile());
  ASSERT_FALSE(seed.empty());
  const std::string reply = core.take(core.StartPrepared(id.c_str(), envelope().c_str(), seed.c_str(),
                                                         root.trustRootsText().c_str(), addresses.adapterName.c_str()));
  ASSERT_EQ(reply.rfind("OK carriers=" + addresses.node, 0), 0u) << reply;
  started = true;
  EXPECT_NE(reply.find(" luid="), std::string::npos) << reply;
  EXPECT_NE(reply.find(" mtu="), std::string::npos) << reply;
  EXPECT_EQ(core.State(), 2);
  const std::string diagnostics = core.take(core.Diagnostics());
  EXPECT_NE(diagnostics.find("carrier ready, protocol DRAXO/1"), std::string::npos) << diagnostics;

  ASSERT_FALSE(configureAdapter(link)) << configureAdapter(link).message();

  // The application: the namespace's kernel TCP, connecting to the destination, which only
  // the tunnel reaches from there.
  auto fd = applications->socket(AF_INET, SOCK_STREAM);
  ASSERT_TRUE(fd) << fd.error();
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(destination->port());
  ASSERT_EQ(::inet_pton(AF_INET, addresses.destination.c_str(), &to.sin_addr), 1);
  timeval wait{20, 0};
  ::setsockopt(*fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  ASSERT_EQ(::connect(*fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0) << std::strerror(errno);

  std::string payload(kBulkBytes, '\0');
  std::mt19937 random(19);
  for (char& c : payload) c = static_cast<char>(random());
  const std::string back = echoedThrough(*fd, payload);
  ::close(*fd);
  ASSERT_EQ(back.size(), payload.size());
  EXPECT_TRUE(back == payload) << "the echo differs from what was sent";
  EXPECT_GE(destination->connections(), 1u);

  // A real web client in the applications' namespace fetches a page through the tunnel.
  const auto fetched = applications->exec(
      {"curl", "--silent", "--show-error", "--max-time", "15",
       "http://" + addresses.destination + ":" + std::to_string(website->port()) + "/"},
      std::chrono::seconds(20));
  EXPECT_TRUE(fetched.ok()) << fetched.output;
  EXPECT_EQ(fetched.output, kWebPage);

  EXPECT_EQ(core.State(), 2);
  const std::string quality = core.take(core.QualityMetrics());
  EXPECT_NE(quality.find("\"live\":true"), std::string::npos) << quality;
  // The metrics document and the connect stages travel as JSON texts inside the reply.
  EXPECT_NE(quality.find("\"metrics\":\"{"), std::string::npos) << quality;
  EXPECT_NE(quality.find("\"stages\":\"{"), std::string::npos) << quality;
  EXPECT_NE(quality.find("\"carriers\":"), std::string::npos) << quality;

  // Application routes reach the running tunnel.
  // Without a split plan the carriers are the tunnel's dialer: a route's flows go direct on
  // the physical network themselves.
  EXPECT_EQ(core.take(core.SetAppRoutes(R"({"c:\\apps\\x.exe":"direct"})")),
            "OK installed (no routing entry: other VPNs follow the tunnel)");
  EXPECT_EQ(core.take(core.AppRoutesStatus()).rfind("apps=1 ", 0), 0u);
  EXPECT_EQ(core.take(core.SetAppRoutes("")), "OK cleared");
  EXPECT_EQ(core.take(core.AppRoutesStatus()), "off");

  EXPECT_EQ(core.take(core.StopOwned(id.c_str())), "OK");
  started = false;
  EXPECT_EQ(core.State(), 0);
  // The adapter is gone from the applications' namespace, and with it every route into it.
  const auto shown = applications->ip({"link", "show", link});
  EXPECT_FALSE(shown.ok()) << shown.output;
  const auto routes = applications->ip({"route", "show"});
  EXPECT_EQ(routes.output.find(link), std::string::npos) << routes.output;
  EXPECT_EQ(core.take(core.QualityMetrics()), R"({"live":false})");
}

TEST_F(CoreThroughTunTest, AStopDuringTheDialCancelsTheStartAndLeavesNoAdapter) {
  // A node address that accepts and never speaks: the start waits in its SSH handshake.
  const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  ASSERT_EQ(::inet_pton(AF_INET, addresses.node.c_str(), &at.sin_addr), 1);
  socklen_t len = sizeof at;
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(silent, 16), 0);
  ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&at), &len), 0);
  draxo::Profile profile = korvel::testing::draxo_signing::sampleProfile(time::SystemClock::instance().wallNow());
  profile.Endpoint.Host = addresses.node;
  profile.Endpoint.IPv6.clear();
  profile.Endpoint.Port = ntohs(at.sin_port);
  profile.Endpoint.HostKey = peer->sshd().hostKey("ssh-ed25519").authorizedKeyText();
  profile.Credential.PublicKey = peer->sshd().clientSigner()->publicKey().authorizedKeyText();
  const std::string env = korvel::testing::draxo_signing::signProfile(root, profile).marshalJSON();
  const std::string seed = readSeedBase64(peer->sshd().clientSeedFile());
  const std::string link = platform::wintun::linuxInterfaceName(addresses.adapterName);

  ASSERT_EQ(core.take(core.PrepareStart(id.c_str(), "", 0)), "OK");
  auto reply = std::async(std::launch::async, [&] {
    return core.take(core.StartPrepared(id.c_str(), env.c_str(), seed.c_str(), root.trustRootsText().c_str(),
                                        addresses.adapterName.c_str()));
  });
  // The adapter exists while the carriers are dialled.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!korvel::testing::netns::runCommand({"ip", "link", "show", link}).ok() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(reply.wait_for(0s), std::future_status::timeout) << "the start ended before the stop";
  // While the start blocks, callers on other threads are answered at once with the state of
  // a start in flight.
  std::vector<std::future<std::string>> queries;
  for (int t = 0; t < 4; ++t) {
    queries.push_back(std::async(std::launch::async, [] {
      for (int i = 0; i < 50; ++i) {
        if (core.State() != 1) return std::string("state ") + std::to_string(core.State());
        if (core.IsRunning() != 0) return std::string("running during the start");
        const std::string status = core.take(core.Status());
        if (status != R"({"error":"","running":false})") return "status " + status;
        const std::string quality = core.take(core.QualityMetrics());
        if (quality != R"({"live":false})") return "quality " + quality;
      }
      return std::string();
    }));
  }
  for (auto& query : queries) {
    ASSERT_EQ(query.wait_for(10s), std::future_status::ready) << "a query waited for the start";
    EXPECT_EQ(query.get(), "");
  }
  EXPECT_EQ(core.take(core.StopOwned(id.c_str())), "OK");
  ASSERT_EQ(reply.wait_for(15s), std::future_status::ready);
  const std::string text = reply.get();
  // The owned-start registry answers a start cancelled by its stop in its own words.
  EXPECT_EQ(text, "ERR OPERATION_CANCELLED: draxo: original owned operation canceled");
  EXPECT_FALSE(korvel::testing::netns::runCommand({"ip", "link", "show", link}).ok());
  EXPECT_EQ(core.State(), 0);
  ::close(silent);
}

TEST_F(CoreThroughTunTest, ANodeEndingTheCarriersForGoodEndsTheTunnelWithItsError) {
  NodeSettings revoking;
  revoking.sessionError = korvel::testing::draxo_node::TimedFault{.afterMs = 3000, .code = draxo::AccessRevoked.value()};
  ASSERT_TRUE(peer->writeSettings(revoking));
  ASSERT_EQ(core.take(core.PrepareStart(id.c_str(), "", 0)), "OK");
  const std::string seed = readSeedBase64(peer->sshd().clientSeedFile());
  const std::string reply = core.take(core.StartPrepared(id.c_str(), envelope().c_str(), seed.c_str(),
                                                         root.trustRootsText().c_str(), addresses.adapterName.c_str()));
  ASSERT_EQ(reply.rfind("OK carriers=", 0), 0u) << reply;
  started = true;

  // The carrier watcher stores why the carriers ended as the tunnel's last error and stops
  // the tunnel; the engine keeps it until its owner stops it.
  std::string quality;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    quality = core.take(core.QualityMetrics());
    if (quality.find("\"last_error\"") != std::string::npos) break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_NE(quality.find("\"last_error\""), std::string::npos) << quality;
  EXPECT_NE(quality.find("\"carriers\":0"), std::string::npos) << quality;

  EXPECT_EQ(core.take(core.StopOwned(id.c_str())), "OK");
  started = false;
  EXPECT_EQ(core.State(), 0);
}

}  // namespace
}  // namespace korvel::core::e2e
