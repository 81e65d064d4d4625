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

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <random>
#include <sstream>
#include <thread>

#include "lib/crypto/base64.h"
#include "lib/crypto/hex.h"
#include "lib/time/system_clock.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/capi/tests/core_library.h"
#include "native/draxo/e2e/relay_servers.h"
#include "platform/wintun/interface_names.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"
#include "testing/draxo_signing/test_trust_root.h"
#include "testing/netns/command.h"
#include "testing/netns/network_namespace.h"
#include "testing/support/peer.h"

namespace korvel::core::e2e {
namespace {

using namespace std::chrono_literals;
using korvel::testing::peerSetting;
using korvel::testing::draxo_node::DraxoNodePeer;
using korvel::testing::draxo_node::NodeSettings;
using korvel::testing::netns::NetworkNamespace;

constexpr std::size_t kBulkBytes = 4u << 20;

// The addresses of the test's networks.
struct Addresses {
  std::string node = peerSetting("KORVEL_E2E_NODE_ADDRESS", "10.201.0.1");
  std::string destination = peerSetting("KORVEL_E2E_DESTINATION_ADDRESS", "10.202.0.1");
  std::string application = peerSetting("KORVEL_E2E_APPLICATION_ADDRESS", "10.203.7.2");
  std::string adapterName = peerSetting("KORVEL_E2E_ADAPTER_NAME", "KorvelVPN e2e");
};

std::string readSeedBase64(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::string hex = text.str();
  while (!hex.empty() && (hex.back() == '\n' || hex.back() == ' ')) hex.pop_back();
  auto seed = crypto::hexDecode(hex);
  if (!seed) return {};
  return crypto::base64Encode(*seed);
}

runtime::Error run(const std::vector<std::string>& argv) {
  auto result = korvel::testing::netns::runCommand(argv);
  if (result.ok()) return {};
  return runtime::Error::make(runtime::ErrorKind::other, korvel::testing::netns::describe(argv, result));
}

// Sends `payload` on a connected socket while reading the same number of bytes back.
std::string echoedThrough(int fd, const std::string& payload) {
  timeval wait{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  std::thread writer([fd, &payload] {
    std::size_t sent = 0;
    while (sent < payload.size()) {
      const ssize_t n = ::send(fd, payload.data() + sent, payload.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
  });
  std::string back;
  back.reserve(payload.size());
  char buffer[65536];
  while (back.size() < payload.size()) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    back.append(buffer, static_cast<std::size_t>(n));
  }
  ::shutdown(fd, SHUT_RDWR);
  writer.join();
  return back;
}

class CoreThroughTunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process's own network and mount namespaces, entered before the library or any
    // peer makes a thread, so that all of them (and sshd's children) live in them.
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
      whyNot = std::string("cannot enter namespaces of its own: ") + std::strerror(errno);
      return;
    }
    if (runtime::Error err = showNodeUser()) {
      whyNot = err.message();
      return;
    }
    const Addresses a;
    for (const auto& argv : std::vector<std::vector<std::string>>{
             {"ip", "link", "set", "lo", "up"},
             {"ip", "addr", "add", a.node + "/32", "dev", "lo"},
             {"ip", "addr", "add", a.destination + "/32", "dev", "lo"}}) {
      if (runtime::Error err = run(argv)) {
        whyNot = err.message();
        return;
      }
    }
    std::string error;
    if (!core.load(DRAXO_CORE_PATH, error)) whyNot = "cannot load the core: " + error;
  }

  // The node user of the sample profile's device as a second name of the current account.
  static runtime::Error showNodeUser() {
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return runtime::Error::make(runtime::ErrorKind::other, std::string("mount private: ") + std::strerror(errno));
    }
    const draxo::Profile sample =
        korvel::testing::draxo_signing::sampleProfile(time::SystemClock::instance().wallNow());
    std::ifstream in("/etc/passwd");
    std::stringstream text;
    text << in.rdbuf();
    passwdCopy = "/tmp/korvel-e2e-passwd-" + std::to_string(::getpid());
    std::ofstream out(passwdCopy, std::ios::trunc);
    out << text.str() << std::string(draxo::kNodeUserPrefix) << sample.DeviceID.substr(0, 24) << ":x:"
        << ::getuid() << ":" << ::getgid() << "::/root:/bin/sh\n";
    out.close();
    if (::mount(passwdCopy.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0) {
      return runtime::Error::make(runtime::ErrorKind::other, std::string("bind passwd: ") + std::strerror(errno));
    }
    return {};
  }

  static void TearDownTestSuite() {
    if (!passwdCopy.empty()) ::unlink(passwdCopy.c_str());
  }

  void SetUp() override {
    if (!whyNot.empty()) KORVEL_PEER_UNAVAILABLE(whyNot);
    if (::access("/dev/net/tun", R_OK | W_OK) != 0) KORVEL_PEER_UNAVAILABLE("no /dev/net/tun");
    std::string reason;
    peer = DraxoNodePeer::start(NodeSettings{}, reason);
    if (!peer) KORVEL_PEER_UNAVAILABLE(reason);
    relay = std::make_unique<TcpServer>(addresses.node, peer->sshd().port());
    destination = std::make_unique<TcpServer>(addresses.destination, 0);
    if (relay->port() == 0 || destination->port() == 0) KORVEL_PEER_UNAVAILABLE("cannot listen beside the node");
    auto made = NetworkNamespace::create();
    if (!made) KORVEL_PEER_UNAVAILABLE(made.error().message());
    applications = std::move(*made);
  }

  void TearDown() override {
    if (started) (void)core.take(core.StopOwned(id.c_str()));
  }

  // The profile of the test node: its relayed address, the pinned host key, the sshd user
  // and the device key whose seed sshd authorises.
  std::string envelope() const {
    draxo::Profile profile = korvel::testing::draxo_signing::sampleProfile(time::SystemClock::instance().wallNow());
    profile.Endpoint.Host = addresses.node;
    profile.Endpoint.IPv6.clear();
    profile.Endpoint.Port = relay->port();
    profile.Endpoint.HostKey = peer->sshd().hostKey("ssh-ed25519").authorizedKeyText();
    profile.Credential.PublicKey = peer->sshd().clientSigner()->publicKey().authorizedKeyText();
    return korvel::testing::draxo_signing::signProfile(root, profile).marshalJSON();
  }

  // The adapter configured in the applications' namespace as the runner configures it: an
  // address, the link up and the default route into it.
  runtime::Error configureAdapter(const std::string& link) const {
    if (runtime::Error err = run({"ip", "link", "set", link, "netns", applications->name()})) return err;
    (void)applications->sysctl("net.ipv6.conf.all.disable_ipv6", "1");
    return applications->ipBatch({"link set lo up", "addr add " + addresses.application + "/24 dev " + link,
                                  "link set " + link + " mtu 1500 up", "route add default dev " + link});
  }

  static inline capi::testing::CoreLibrary core;
  static inline std::string whyNot;
  static inline std::string passwdCopy;

  Addresses addresses;
  korvel::testing::draxo_signing::TestTrustRoot root =
      korvel::testing::draxo_signing::TestTrustRoot::generate("draxo-e2e-1");
  std::unique_ptr<DraxoNodePeer> peer;
  std::unique_ptr<TcpServer> relay;
  std::unique_ptr<TcpServer> destination;
  std::unique_ptr<NetworkNamespace> applications;
  // A fresh operation id per test: the core remembers the ids it has seen.
  std::string id = [] {
    static int next = 0;
    std::string n = std::to_string(++next);
    return "e2e" + std::string(29 - n.size(), '0') + n;
  }();
  bool started = false;
};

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

  EXPECT_EQ(core.State(), 2);
  const std::string quality = core.take(core.QualityMetrics());
  EXPECT_NE(quality.find("\"live\":true"), std::string::npos) << quality;
  // The metrics document and the connect stages travel as JSON texts inside the reply.
  EXPECT_NE(quality.find("\"metrics\":\"{"), std::string::npos) << quality;
  EXPECT_NE(quality.find("\"stages\":\"{"), std::string::npos) << quality;
  EXPECT_NE(quality.find("\"carriers\":"), std::string::npos) << quality;

  // Application routes reach the running tunnel.
  EXPECT_EQ(core.take(core.SetAppRoutes(R"({"c:\\apps\\x.exe":"direct"})")), "OK installed");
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
