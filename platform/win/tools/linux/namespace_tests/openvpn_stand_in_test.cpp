// tapctl.exe and openvpn.exe in a namespace of the test, and the tunnel-service view of the
// namespace's links.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "lib/netif/program_socket_mark.h"
#include "lib/rtnl/connection.h"
#include "lib/time/virtual_clock.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/services/linux_tunnel_services.h"
#include "platform/win/services/sim_service_manager.h"
#include "platform/win/sim/sim_host.h"
#include "platform/win/tools/linux/namespace_tests/stand_in_world.h"
#include "testing/support/peer.h"
#include "testing/support/spawned_program.h"

namespace korvel::platform::win::tools::testing {
namespace {

using namespace std::chrono_literals;


// Polls an outside process's effect (a log line, a process gone) up to `limit`.
template <class Done>
bool within(std::chrono::milliseconds limit, Done done) {
  // The steady clock keeps the limit true even when the system's time is set meanwhile.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // The condition is tested before the limit, so it is tried at least once, and once more after
    // the last sleep.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Each test gets its own pair of namespaces, so an adapter or route left by one cannot disturb the
// next.
class StandInNamespace : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    world = StandInWorld::create(reason);
    if (!world) KORVEL_PEER_UNAVAILABLE(reason);
  }

  std::unique_ptr<StandInWorld> world;
};

TEST_F(StandInNamespace, TapctlMakesAndRemovesAPersistentTunDevice) {
  const auto created = world->runStandIn(KORVEL_STANDIN_TAPCTL, {"create", "--hwid", "wintun", "--name", kOpenVpnAdapter});
  ASSERT_TRUE(created.ok()) << created.output;
  // ip prints the tun type and the persist flag only with -d. Persistence matters because a tun
  // device otherwise vanishes when the process that made it closes it, and tapctl has already
  // exited here.
  const auto shown = world->client().ip({"-d", "link", "show", "dev", kOpenVpnAdapter});
  ASSERT_TRUE(shown.ok()) << shown.output;
  EXPECT_NE(shown.output.find("tun type tun"), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("persist on"), std::string::npos) << shown.output;

  // The name is taken now, so a second create must fail and say why.
  const auto twice = world->runStandIn(KORVEL_STANDIN_TAPCTL, {"create", "--hwid", "wintun", "--name", kOpenVpnAdapter});
  EXPECT_EQ(twice.exitCode, 1);
  EXPECT_NE(twice.output.find("exists already"), std::string::npos) << twice.output;

  const auto deleted = world->runStandIn(KORVEL_STANDIN_TAPCTL, {"delete", kOpenVpnAdapter});
  EXPECT_TRUE(deleted.ok()) << deleted.output;
  EXPECT_FALSE(world->clientHasLink(kOpenVpnAdapter));
  const auto nothing = world->runStandIn(KORVEL_STANDIN_TAPCTL, {"delete", kOpenVpnAdapter});
  EXPECT_EQ(nothing.exitCode, 1);
  EXPECT_NE(nothing.output.find("no adapter named"), std::string::npos) << nothing.output;

  // A link of another kind with the name is not ours to delete.
  ASSERT_TRUE(world->client().ip({"link", "add", kOpenVpnAdapter, "type", "veth", "peer", "name", "kvother"}).ok());
  // The veth link bears the adapter's name, so a delete that looked at the name alone would remove
  // it. The refusal and the surviving link together show that the kind is checked.
  EXPECT_EQ(world->runStandIn(KORVEL_STANDIN_TAPCTL, {"delete", kOpenVpnAdapter}).exitCode, 1);
  EXPECT_TRUE(world->clientHasLink(kOpenVpnAdapter));
}

TEST_F(StandInNamespace, OpenVpnEndsCleanlyWhenTheRunnerKillsTheStandInWithItsJob) {
  if (::access("/usr/sbin/openvpn", X_OK) != 0) {
    KORVEL_PEER_UNAVAILABLE("openvpn is not installed (Debian package openvpn)");
  }
  ASSERT_TRUE(world->runStandIn(KORVEL_STANDIN_TAPCTL, {"create", "--hwid", "wintun", "--name", kOpenVpnAdapter}).ok());
  // A point-to-point tunnel that talks to itself on the namespace's loopback: openvpn
  // brings its device up and adds its route without any server.
  const std::string profile = world->folder() + "/openvpn.ovpn";
  std::ofstream(profile) << "ifconfig 10.9.0.1 10.9.0.2\nroute 10.10.0.0 255.255.0.0\nremote 127.0.0.1\n"
                            "port 11194\nproto udp\n";
  const std::string log = world->folder() + "/openvpn.log";
  korvel::testing::SpawnedProgram standIn(
      {"/usr/sbin/ip", "netns", "exec", world->client().name(), KORVEL_STANDIN_OPENVPN, "--config", profile,
       "--windows-driver", "wintun", "--dev-node", kOpenVpnAdapter, "--log", log, "--verb", "3"},
      {"PATH=/usr/sbin:/usr/bin:/bin", "KORVEL_LINUX_IP_HELPER=1"}, {.ownProcessGroup = true});
  ASSERT_TRUE(standIn.started());
  // openvpn logs this line after setting up its device and routes, so the checks below must come
  // after it.
  ASSERT_TRUE(within(15s, [&] { return readWholeFile(log).find("Initialization Sequence Completed") != std::string::npos; }))
      << readWholeFile(log) << standIn.output();
  EXPECT_NE(world->clientRoutes().find("10.10.0.0/16 via 10.9.0.2 dev KorvelVPN-OVPN"), std::string::npos);
  // openvpn was given the Linux device of the adapter's name.
  EXPECT_NE(readWholeFile(log).find("TUN/TAP device KorvelVPN-OVPN opened"), std::string::npos) << readWholeFile(log);
  // Its socket carries the program's mark, so its packets pass the runner's filters.
  std::ostringstream mark;
  // ss prints a socket's mark in hexadecimal in this form, hence std::hex.
  mark << "fwmark:0x" << std::hex << netif::kProgramSocketMark;
  // -u and -a select all UDP sockets, -n keeps numbers, -e adds the mark, -p the owning program
  // and -H drops the header.
  const auto sockets = world->client().exec({"ss", "-uanepH"});
  std::istringstream lines(sockets.output);
  std::string openVpnSocket;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"openvpn\"") != std::string::npos) openVpnSocket = line;
  }
  // Without an openvpn line the string stays empty and this fails as well.
  EXPECT_NE(openVpnSocket.find(mark.str()), std::string::npos) << sockets.output;
  const std::string children =
      readWholeFile("/proc/" + std::to_string(standIn.pid()) + "/task/" + std::to_string(standIn.pid()) + "/children");
  ASSERT_FALSE(children.empty());
  // The list is separated by spaces and stoi stops at the first one: "4321 " gives /proc/4321.
  const std::string openvpn = "/proc/" + std::to_string(std::stoi(children));

  standIn.signalGroup(SIGKILL);
  EXPECT_EQ(standIn.waitForExit(5s), -1);
  EXPECT_TRUE(within(10s, [&] { return !std::filesystem::exists(openvpn); }));
  EXPECT_NE(readWholeFile(log).find("SIGTERM[hard,] received, process exiting"), std::string::npos) << readWholeFile(log);
  const std::string routes = world->clientRoutes();
  // An orderly exit takes back the route and the address, but the persistent device stays, which
  // is why tapctl can still delete it at the end.
  EXPECT_EQ(routes.find("10.10.0.0/16"), std::string::npos) << routes;
  EXPECT_EQ(world->client().ip({"addr", "show", "dev", kOpenVpnAdapter}).output.find("10.9.0.1"), std::string::npos);
  EXPECT_TRUE(world->runStandIn(KORVEL_STANDIN_TAPCTL, {"delete", kOpenVpnAdapter}).ok());
}

TEST_F(StandInNamespace, OpenVpnStandInRefusesACommandLineItCannotTranslate) {
  // Unlike the command line in the test above, this one has no --config, --dev-node or --log.
  const auto refused = world->runStandIn(KORVEL_STANDIN_OPENVPN, {"--windows-driver", "wintun", "--verb", "3"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.output.find("unrecognised command line"), std::string::npos) << refused.output;
}

// The WireGuard tool's service as the runner reads it: one open-open-query round.
std::string probe(ServicePort& port, const std::u16string& name) {
  // Each step that can fail returns its own text with the error number, so a test can tell a
  // failed open from a failed query by comparing one string.
  auto manager = port.openManager(ManagerAccess::connect);
  if (!manager.handle) return "manager error " + std::to_string(manager.error);
  auto service = port.openService(*manager.handle, name, ServiceAccess::queryStatus);
  if (!service.handle) return "open error " + std::to_string(service.error);
  const auto status = port.queryStatus(*service.handle);
  if (!status.ok) return "query error " + std::to_string(status.error);
  return "state " + std::to_string(status.status.currentState);
}

TEST_F(StandInNamespace, TheTunnelServiceRunsWhileItsLinkIsThere) {
  std::shared_ptr<rtnl::Connection> rtnetlink;
  // A netlink socket belongs to the network namespace it was opened in. Opening it inside the
  // client lets later queries see the client's links although the test runs outside.
  ASSERT_FALSE(world->client().runInside([&] {
    auto opened = rtnl::Connection::open();
    if (opened.ok()) rtnetlink = std::move(opened.value);
  }));
  // A failed open inside the lambda shows only as a null pointer, so it is checked separately from
  // runInside.
  ASSERT_TRUE(rtnetlink);
  time::VirtualClock clock;
  sim::SimHost host(clock);
  // A service known only to the simulated manager, to show that requests for it are passed
  // through.
  host.facet<sim::SimServiceManager>().put(u"Dnscache", ServiceState::running);
  auto services = makeLinuxTunnelServicePort(rtnetlink, makeSimServicePort(host));

  const std::string absent = "open error " + std::to_string(code(Win32Error::serviceDoesNotExist));
  EXPECT_EQ(probe(*services, u"WireGuardTunnel$KorvelVPN"), absent);
  // The link's name is the part of the service name after the dollar sign. A plain tun device is
  // enough here; it need not be a WireGuard link.
  ASSERT_TRUE(world->client().ip({"tuntap", "add", "dev", "KorvelVPN", "mode", "tun"}).ok());
  const std::string running = "state " + std::to_string(code(ServiceState::running));
  EXPECT_EQ(probe(*services, u"WireGuardTunnel$KorvelVPN"), running);
  // Service names compare in any case; the link's name is the kernel's, exactly.
  EXPECT_EQ(probe(*services, u"wireguardtunnel$KorvelVPN"), running);
  EXPECT_EQ(probe(*services, u"WireGuardTunnel$korvelvpn"), absent);
  // Every other service is the stand-in machine's.
  EXPECT_EQ(probe(*services, u"Dnscache"), running);
  // The link exists, but its bare name lacks the tunnel prefix and so names no service.
  EXPECT_EQ(probe(*services, u"KorvelVPN"), absent);

  // A handle opened while the link was there reads stopped once it is gone.
  auto manager = services->openManager(ManagerAccess::connect);
  ASSERT_TRUE(manager.handle);
  // Must be opened before the link is deleted: the old handle then still answers a query, with
  // stopped, while a new open fails as if the service had never been there.
  auto service = services->openService(*manager.handle, u"WireGuardTunnel$KorvelVPN", ServiceAccess::queryStatus);
  ASSERT_TRUE(service.handle);
  ASSERT_TRUE(world->client().ip({"link", "del", "KorvelVPN"}).ok());
  const auto status = services->queryStatus(*service.handle);
  EXPECT_TRUE(status.ok);
  EXPECT_EQ(status.status.currentState, code(ServiceState::stopped));
  EXPECT_EQ(probe(*services, u"WireGuardTunnel$KorvelVPN"), absent);
}

}  // namespace
}  // namespace korvel::platform::win::tools::testing
