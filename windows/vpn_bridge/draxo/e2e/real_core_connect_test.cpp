// A Draxo connect and disconnect through the bridge and the real tunnel core, in network
// namespaces of the test: the channel's "connect" with a profile signed by the test trust
// root for the test node under sshd, the core's adapter addressed and routed by the bridge
// through the Linux IP helper, the DNS limit in the simulated filter engine; "disconnect"
// takes all of it away again.
//
// Two namespaces. The test process enters one of its own, the machine: the core and the
// bridge run there, its physical interface is one end of a veth pair with the IPv4 default
// route. The other end is the network, where sshd with the test node listens behind a relay
// on the node's address, so the core's carriers reach it through the physical gateway, as
// the carrier host routes the bridge adds send them. The node logs the device in as its
// node user, which the test's own mount namespace shows sshd as another name of the
// account the harness logs in with. Every address is a setting (KORVEL_E2E_*).

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lib/crypto/hex.h"
#include "lib/netif/program_socket_mark.h"
#include "lib/rtnl/connection.h"
#include "lib/time/system_clock.h"
#include "native/draxo/core/profile/profile.h"
#include "native/draxo/e2e/relay_servers.h"
#include "platform/win/dns/sim_dns.h"
#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/modules/module_port.h"
#include "platform/win/timers/timer_queue_port.h"
#include "platform/win/wfp/sim_wfp.h"
#include "platform/wintun/interface_names.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"
#include "testing/draxo_signing/test_trust_root.h"
#include "testing/netns/command.h"
#include "testing/netns/network_namespace.h"
#include "testing/support/peer.h"
#include "windows/vpn_bridge/dns_policy/dns_filter_rules.h"
#include "windows/vpn_bridge/draxo/core/core_binding.h"
#include "windows/vpn_bridge/draxo/stop/held_place_deadline.h"
#include "windows/vpn_bridge/draxo/tests/program_at.h"
#include "windows/vpn_bridge/routes/interface_lookup.h"
#include "windows/vpn_bridge/tests/bridge_fixture.h"

namespace korvel::runner {
namespace {

namespace fs = std::filesystem;
namespace pw = platform::win;
using korvel::testing::peerSetting;
using korvel::testing::netns::NetworkNamespace;
using toolkit::channels::EncodableMap;
using toolkit::channels::EncodableValue;
using toolkit::channels::MethodOutcome;

struct Addresses {
  // A host of the network (outside the private ranges, which the core reaches directly) that
  // only the node reaches: what the machine sends it outside the tunnel is dropped.
  std::string destination = peerSetting("KORVEL_E2E_DESTINATION_ADDRESS", "198.51.100.7");
  std::string physical = peerSetting("KORVEL_E2E_PHYSICAL_ADDRESS", "10.210.0.2");
  std::string router = peerSetting("KORVEL_E2E_ROUTER_ADDRESS", "10.210.0.1");
  std::string node = peerSetting("KORVEL_E2E_NODE_ADDRESS", "10.201.0.1");
  std::string physicalLink = peerSetting("KORVEL_E2E_PHYSICAL_LINK", "kvphys0");
};

constexpr const char* kOperationId = "e2e0000000000000000000000000b001";
constexpr const char* kNetworkLink = "kvlan0";

std::string failureOf(const std::vector<std::string>& argv) {
  const auto result = korvel::testing::netns::runCommand(argv);
  return result.ok() ? std::string() : korvel::testing::netns::describe(argv, result);
}

// `ip` of the machine's namespace; its output, empty when it failed.
std::string ipShow(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"ip"};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto result = korvel::testing::netns::runCommand(argv);
  return result.ok() ? result.output : std::string();
}

class RealCoreConnectTest : public bridge_testing::BridgeFixture {
 protected:
  static void SetUpTestSuite() {
    if (prepared) return;
    prepared = true;
    // Before the core or any peer makes a thread, so all of them live in these namespaces.
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
      whyNot = std::string("cannot enter namespaces of its own: ") + std::strerror(errno);
      return;
    }
    if (std::string error = showNodeUser(); !error.empty()) {
      whyNot = error;
      return;
    }
    if (std::string error = makeNetwork(); !error.empty()) whyNot = error;
  }

  // The node user of the sample profile's device as a second name of the current account,
  // in this process's mount namespace only.
  static std::string showNodeUser() {
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("mount private: ") + std::strerror(errno);
    }
    const auto sample = korvel::testing::draxo_signing::sampleProfile(time::SystemClock::instance().wallNow());
    std::ifstream in("/etc/passwd");
    std::stringstream text;
    text << in.rdbuf();
    const std::string copy = "/tmp/korvel-runner-e2e-passwd-" + std::to_string(::getpid());
    {
      std::ofstream out(copy, std::ios::trunc);
      out << text.str() << core::draxo::kNodeUserPrefix << sample.DeviceID.substr(0, 24) << ":x:" << ::getuid()
          << ":" << ::getgid() << "::/root:/bin/sh\n";
    }
    const int bound = ::mount(copy.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr);
    const int error = errno;
    ::unlink(copy.c_str());  // the mount keeps the file for the namespace's life
    return bound == 0 ? std::string() : std::string("bind passwd: ") + std::strerror(error);
  }

  static std::string makeNetwork() {
    auto made = NetworkNamespace::create();
    if (!made) return made.error().message();
    network = std::move(*made);
    const Addresses a;
    for (const auto& argv : std::vector<std::vector<std::string>>{
             {"ip", "link", "set", "lo", "up"},
             {"ip", "link", "add", a.physicalLink, "type", "veth", "peer", "name", kNetworkLink, "netns",
              network->name()},
             {"ip", "addr", "add", a.physical + "/24", "dev", a.physicalLink},
             {"ip", "link", "set", a.physicalLink, "up"},
             {"ip", "route", "add", "default", "via", a.router, "dev", a.physicalLink}}) {
      if (std::string error = failureOf(argv); !error.empty()) return error;
    }
    if (auto error = network->ipBatch({"link set lo up", "addr add " + a.router + "/24 dev " + kNetworkLink,
                                       std::string("link set ") + kNetworkLink + " up",
                                       "addr add " + a.node + "/32 dev lo"})) {
      return error.message();
    }
    return {};
  }

  void SetUp() override {
    if (!whyNot.empty()) KORVEL_PEER_UNAVAILABLE(whyNot);
    if (::access("/dev/net/tun", R_OK | W_OK) != 0) KORVEL_PEER_UNAVAILABLE("no /dev/net/tun");
    std::string reason;
    const auto entered = network->runInside([&] {
      peer = korvel::testing::draxo_node::DraxoNodePeer::start({}, reason);
      if (peer) relay = std::make_unique<core::e2e::TcpServer>(addresses.node, peer->sshd().port());
    });
    if (entered) KORVEL_PEER_UNAVAILABLE(entered.message());
    if (!peer) KORVEL_PEER_UNAVAILABLE(reason);
    if (relay->port() == 0) KORVEL_PEER_UNAVAILABLE("cannot listen on the node's address");

    auto opened = rtnl::Connection::open();
    ASSERT_TRUE(opened.ok()) << opened.status.text;
    linuxIp = pw::makeLinuxIpHelperPort(std::move(opened.value));
    // The simulated resolver settings know every interface the kernel has.
    host.facet<pw::sim::SimDns>().followInterfaces(
        [this](pw::InterfaceLuid luid) { return linuxIp->luidToIndex(luid).ok(); });

    // The program in a folder of the test's own, the built core in its vpn folder.
    root = fs::temp_directory_path() / ("korvel-runner-e2e-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "vpn");
    fs::copy_file(KORVEL_DRAXO_CORE_PATH, root / "vpn" / kDraxoCoreFileName);
    program = std::make_unique<draxo_testing::ProgramAt>((root / "korvel_vpn").string());

    DestroyVpnBridge(bridge);
    bridgeContext = context();
    bridgeContext.ip = linuxIp.get();
    bridgeContext.identity = program.get();
    bridgeContext.modules = modules.get();
    bridgeContext.ticks = nullptr;  // the machine's clock and real pauses: the core runs in real time
    bridgeContext.workerSleep = {};
    files.addFolder((root / "vpn").string());
    startBridgeWith(bridgeContext);
  }

  void TearDown() override {
    if (bridge && bridge->draxoOperations.current) {
      (void)callAndWait("disconnect", EncodableMap{{"operation_id", kOperationId}});
    }
    DestroyVpnBridge(bridge);
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
  }

  void startBridgeWith(BridgeContext c) {
    c.wfp = wfpPort.get();
    bridge = InitVpnBridge(c);
    bridge->draxoChannel = std::make_unique<toolkit::channels::MethodChannel>(kDraxoChannelName, messenger);
    bridge->draxoChannel->setMethodCallHandler(
        [this](toolkit::channels::MethodCall call, toolkit::channels::MethodResult result) {
          HandleDraxoMethodCall(*bridge, call, std::move(result));
        });
  }

  // The call's answer; the core may take its time to dial.
  MethodOutcome callAndWait(const std::string& method, EncodableValue args = {}) {
    auto future = send(kDraxoChannelName, method, std::move(args));
    executor.pumpUntil([&] { return future.isReady(); }, std::chrono::seconds(90));
    EXPECT_TRUE(future.isReady()) << method;
    return future.isReady() ? future.value() : MethodOutcome::noHandler();
  }

  // The profile of the test node: its relayed address, the pinned host key, the sshd user
  // and the device key whose seed sshd authorises.
  std::string envelope() const {
    auto profile = korvel::testing::draxo_signing::sampleProfile(time::SystemClock::instance().wallNow());
    profile.Endpoint.Host = addresses.node;
    profile.Endpoint.IPv6.clear();
    profile.Endpoint.Port = relay->port();
    profile.Endpoint.HostKey = peer->sshd().hostKey("ssh-ed25519").authorizedKeyText();
    profile.Credential.PublicKey = peer->sshd().clientSigner()->publicKey().authorizedKeyText();
    return korvel::testing::draxo_signing::signProfile(trustRoot, profile).marshalJSON();
  }

  // The device seed sshd authorises, as the app sends it: its bytes.
  toolkit::channels::Bytes seedBytes() const {
    std::ifstream in(peer->sshd().clientSeedFile());
    std::string hex((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == ' ')) hex.pop_back();
    const auto seed = crypto::hexDecode(hex);
    return seed ? toolkit::channels::Bytes(seed->begin(), seed->end()) : toolkit::channels::Bytes();
  }

  // The bridge log, for a failure's message.
  std::string bridgeLog() const {
    const auto bytes = files.read((root / "vpn" / kBridgeLogFileName).string());
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  }

  pw::InterfaceLuid luidOf(const std::string& alias) const {
    const auto found = linuxIp->aliasToLuid(alias);
    return found.ok() ? found.value : 0;
  }

  pw::WfpAction dnsVerdict(pw::InterfaceLuid through) {
    const pw::WfpConnection query{.layer = pw::WfpLayer::aleAuthConnectV4,
                                  .localInterface = through,
                                  .remoteAddress = *toolkit::io::net::IpAddress::parse("8.8.8.8"),
                                  .remotePort = 53};
    return host.facet<pw::sim::SimWfp>().evaluate(query).action;
  }

  static inline std::string whyNot;
  static inline bool prepared = false;
  static inline std::unique_ptr<NetworkNamespace> network;

  Addresses addresses;
  korvel::testing::draxo_signing::TestTrustRoot trustRoot =
      korvel::testing::draxo_signing::TestTrustRoot::generate("runner-e2e-1");
  std::unique_ptr<korvel::testing::draxo_node::DraxoNodePeer> peer;
  std::unique_ptr<core::e2e::TcpServer> relay;
  std::unique_ptr<pw::IpHelperPort> linuxIp;
  std::unique_ptr<pw::ModulePort> modules = pw::makeLinuxModulePort();
  std::unique_ptr<draxo_testing::ProgramAt> program;
  fs::path root;
  BridgeContext bridgeContext;
};

TEST_F(RealCoreConnectTest, AConnectRoutesTheAdapterAndLimitsDnsAndADisconnectRemovesItAll) {
  const std::string link = platform::wintun::linuxInterfaceName(routes::kDraxoAdapterAlias);
  const std::string defaultRoute = "default via " + addresses.router + " dev " + addresses.physicalLink;
  ASSERT_NE(ipShow({"-4", "route", "show"}).find(defaultRoute), std::string::npos);
  auto& wfp = host.facet<pw::sim::SimWfp>();

  const EncodableMap args{{"profile", envelope()},
                          {"seed", seedBytes()},
                          {"trust_roots", trustRoot.trustRootsText()},
                          {"operation_id", kOperationId}};
  const auto connected = callAndWait("connect", args);
  ASSERT_EQ(connected, MethodOutcome::success(true))
      << (connected.isError() ? connected.errorCode() + ": " + connected.errorMessage().value_or("") : std::string())
      << "\n" << bridgeLog();

  // The adapter, with its address, the split default routes and the carrier's host route
  // through the physical gateway.
  const std::string address = ipShow({"-4", "addr", "show", "dev", link});
  EXPECT_NE(address.find("inet 10.203.0.2/32"), std::string::npos) << address;
  const std::string up = ipShow({"-4", "route", "show"});
  EXPECT_NE(up.find("0.0.0.0/1 dev " + link), std::string::npos) << up;
  EXPECT_NE(up.find("128.0.0.0/1 dev " + link), std::string::npos) << up;
  EXPECT_NE(up.find(addresses.node + " via " + addresses.router + " dev " + addresses.physicalLink),
            std::string::npos)
      << up;
  EXPECT_NE(ipShow({"-4", "route", "get", "1.1.1.1"}).find("dev " + link), std::string::npos);
  EXPECT_NE(ipShow({"-6", "route", "show", "default"}).find("dev lo"), std::string::npos)
      << "IPv6 is held on loopback while the tunnel runs: " << ipShow({"-6", "route", "show", "table", "all"});

  // DNS only through the tunnel.
  const pw::InterfaceLuid adapter = luidOf(link);
  const pw::InterfaceLuid physical = luidOf(addresses.physicalLink);
  ASSERT_NE(adapter, 0u);
  EXPECT_EQ(bridge->draxoTunnel.tunnelAdapterLuid.load(), adapter);
  EXPECT_EQ(wfp.openSessions(), 1u);
  EXPECT_EQ(dnsVerdict(adapter), pw::WfpAction::permit);
  EXPECT_EQ(dnsVerdict(physical), pw::WfpAction::block);
  const auto dns = host.facet<pw::sim::SimDns>().interfaceSettings(adapter);
  ASSERT_TRUE(dns);
  EXPECT_TRUE(dns->staticServers && !dns->staticServers->empty());

  EXPECT_EQ(callAndWait("status"), MethodOutcome::success("connected"));
  const std::int64_t index = linuxIp->luidToIndex(adapter).value;
  EXPECT_EQ(callAndWait("routeCheck"), MethodOutcome::success(EncodableMap{
                                           {"known", true}, {"captured", true}, {"tunnel_if", index}, {"best_if", index}}));

  ASSERT_EQ(callAndWait("disconnect", EncodableMap{{"operation_id", kOperationId}}), MethodOutcome::success(true));
  EXPECT_EQ(ipShow({"link", "show", link}), "") << "the adapter is gone";
  const std::string down = ipShow({"-4", "route", "show"});
  EXPECT_EQ(down.find(link), std::string::npos) << down;
  EXPECT_EQ(down.find(addresses.node), std::string::npos) << down;
  EXPECT_NE(down.find(defaultRoute), std::string::npos) << down;
  EXPECT_EQ(ipShow({"-6", "route", "show", "default"}), "");
  EXPECT_EQ(wfp.openSessions(), 0u);
  EXPECT_TRUE(wfp.filters().empty());
  EXPECT_EQ(dnsVerdict(physical), pw::WfpAction::permit);
  EXPECT_EQ(callAndWait("status"), MethodOutcome::success("disconnected"));
  EXPECT_EQ(bridge->draxoOperations.current, nullptr);
}

// A runner killed with its tunnel up leaves the carrier's host route behind; the next run's
// start-up removes it, and its first connect routes the carrier afresh. The "kill": the
// bridge is abandoned with nothing of its clean-up run, the core's tunnel ends as it does
// with the process (its adapter goes), and a new bridge starts over the same machine and
// registry.
TEST_F(RealCoreConnectTest, TheCarrierRouteOfAKilledRunGoesAtTheNextStartAndTheNextConnectMakesItsOwn) {
  const std::string carrierRoute = addresses.node + " via " + addresses.router + " dev " + addresses.physicalLink;
  // Ids of its own: the core, loaded once for the process, keeps the ids it has seen.
  const std::string firstId = "e2e0000000000000000000000000b101";
  const std::string secondId = "e2e0000000000000000000000000b102";
  const EncodableMap args{{"profile", envelope()},
                          {"seed", seedBytes()},
                          {"trust_roots", trustRoot.trustRootsText()},
                          {"operation_id", firstId}};
  const auto connected = callAndWait("connect", args);
  ASSERT_EQ(connected, MethodOutcome::success(true)) << bridgeLog();
  ASSERT_NE(ipShow({"-4", "route", "show"}).find(carrierRoute), std::string::npos);

  VpnBridge* killed = bridge.release();
  auto* stop = killed->draxoCore.stopOwned;
  ASSERT_NE(stop, nullptr);
  ASSERT_EQ(TakeCoreText(killed->draxoCore, stop(firstId.c_str())), std::optional<std::string>("OK"));
  wfpPort = pw::makeSimWfpPort(host);  // the killed process's filter sessions end with it
  startBridgeWith(bridgeContext);

  const std::string restarted = ipShow({"-4", "route", "show"});
  EXPECT_EQ(restarted.find(addresses.node), std::string::npos) << restarted;
  EXPECT_EQ(ipShow({"-6", "route", "show", "default"}), "");

  EncodableMap again = args;
  again.set("profile", envelope());
  again.set("operation_id", secondId);
  const auto reconnected = callAndWait("connect", again);
  ASSERT_EQ(reconnected, MethodOutcome::success(true)) << bridgeLog();
  EXPECT_NE(ipShow({"-4", "route", "show"}).find(carrierRoute), std::string::npos);
  EXPECT_EQ(bridgeLog().find("WARNING: no carrier exception route was installed"), std::string::npos) << bridgeLog();

  ASSERT_EQ(callAndWait("disconnect", EncodableMap{{"operation_id", secondId}}), MethodOutcome::success(true));
  const std::string down = ipShow({"-4", "route", "show"});
  EXPECT_EQ(down.find(addresses.node), std::string::npos) << down;
}

// A listening socket on the network's destination, made inside the network namespace (the
// kernel answers connections without an accept); the port, 0 when it could not be made.
class DestinationListener {
 public:
  DestinationListener(const NetworkNamespace& network, const std::string& address) {
    auto fd = network.socket(AF_INET, SOCK_STREAM);
    if (!fd) return;
    _fd = *fd;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
    socklen_t size = sizeof at;
    if (::bind(_fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 || ::listen(_fd, 16) != 0 ||
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
      return;
    }
    _port = ntohs(at.sin_port);
  }
  ~DestinationListener() {
    if (_fd >= 0) ::close(_fd);
  }
  DestinationListener(const DestinationListener&) = delete;
  DestinationListener& operator=(const DestinationListener&) = delete;
  std::uint16_t port() const { return _port; }

 private:
  int _fd = -1;
  std::uint16_t _port = 0;
};

// A connection the machine opens without waiting for it, and what came of it.
class PendingConnection {
 public:
  // `mark`: the socket's SO_MARK, none when 0.
  PendingConnection(const std::string& address, std::uint16_t port, std::uint32_t mark = 0) {
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (_fd >= 0 && mark != 0 && ::setsockopt(_fd, SOL_SOCKET, SO_MARK, &mark, sizeof mark) != 0) _error = errno;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    if (_fd >= 0 && _error == 0 && ::connect(_fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
        errno != EINPROGRESS) {
      _error = errno;
    }
  }
  ~PendingConnection() {
    if (_fd >= 0) ::close(_fd);
  }
  PendingConnection(const PendingConnection&) = delete;
  PendingConnection& operator=(const PendingConnection&) = delete;

  // Waits up to `limit` for the handshake's end: 0 when connected, else the socket's error.
  int settle(std::chrono::milliseconds limit) {
    if (_fd < 0 || _error != 0) return _fd < 0 ? EBADF : _error;
    pollfd ready{.fd = _fd, .events = POLLOUT, .revents = 0};
    if (::poll(&ready, 1, static_cast<int>(limit.count())) != 1) return ETIMEDOUT;
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(_fd, SOL_SOCKET, SO_ERROR, &error, &size);
    return error;
  }
  // Waits up to `limit` for the connection to end: 0 at the peer's orderly end, else the
  // error its read fails with (ETIMEDOUT when nothing came).
  int ending(std::chrono::milliseconds limit) {
    if (_fd < 0 || _error != 0) return _fd < 0 ? EBADF : _error;
    pollfd ready{.fd = _fd, .events = POLLIN, .revents = 0};
    if (::poll(&ready, 1, static_cast<int>(limit.count())) != 1) return ETIMEDOUT;
    char byte = 0;
    const ssize_t got = ::recv(_fd, &byte, 1, MSG_DONTWAIT);
    if (got == 0) return 0;
    return got < 0 ? errno : EPROTO;
  }
  // Segments the kernel sent again, the SYN included.
  std::uint32_t retransmissions() const {
    tcp_info info{};
    socklen_t size = sizeof info;
    return ::getsockopt(_fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 ? info.tcpi_total_retrans : 0;
  }

 private:
  int _fd = -1;
  int _error = 0;
};

class RealCoreMoveTest : public RealCoreConnectTest {
 protected:
  void SetUp() override {
    RealCoreConnectTest::SetUp();
    if (IsSkipped()) return;
    // The destination, and the network dropping what reaches it from the machine's link.
    const std::string table = "kvmove";
    for (const auto& argv : std::vector<std::vector<std::string>>{
             {"ip", "addr", "replace", addresses.destination + "/32", "dev", "lo"},
             {"nft", "add", "table", "inet", table},
             {"nft", "add", "chain", "inet", table, "in", "{", "type", "filter", "hook", "input", "priority", "0",
              ";", "}"},
             {"nft", "flush", "chain", "inet", table, "in"},
             {"nft", "add", "rule", "inet", table, "in", "iifname", kNetworkLink, "ip", "daddr",
              addresses.destination, "drop"}}) {
      const auto result = network->exec(argv);
      if (!result.ok()) KORVEL_PEER_UNAVAILABLE(korvel::testing::netns::describe(argv, result));
    }
    // The bridge again, with timers on the virtual clock for the kept place's deadline.
    DestroyVpnBridge(bridge);
    bridgeContext.timers = timerPort.get();
    startBridgeWith(bridgeContext);
  }

  EncodableMap connectArgs(const std::string& id) const {
    return EncodableMap{{"profile", envelope()},
                        {"seed", seedBytes()},
                        {"trust_roots", trustRoot.trustRootsText()},
                        {"operation_id", id}};
  }

  ::testing::AssertionResult connectAs(const std::string& id) {
    const auto connected = callAndWait("connect", connectArgs(id));
    if (connected == MethodOutcome::success(true)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << (connected.isError() ? connected.errorCode() + ": " + connected.errorMessage().value_or("") : "")
           << "\n" << bridgeLog();
  }

  // Nothing of a tunnel is left on the machine: no adapter, no route of it, the physical
  // default route back, IPv6 free again.
  void expectNothingLeft(const std::string& when) {
    const std::string link = platform::wintun::linuxInterfaceName(routes::kDraxoAdapterAlias);
    EXPECT_EQ(ipShow({"link", "show", link}), "") << when << ": the adapter is gone";
    const std::string down = ipShow({"-4", "route", "show"});
    EXPECT_EQ(down.find(link), std::string::npos) << when << ": " << down;
    EXPECT_EQ(down.find(addresses.node), std::string::npos) << when << ": " << down;
    EXPECT_NE(down.find("default via " + addresses.router + " dev " + addresses.physicalLink), std::string::npos)
        << when << ": " << down;
    EXPECT_EQ(ipShow({"-6", "route", "show", "default"}), "") << when;
    EXPECT_EQ(ipShow({"-4", "rule", "show"}).find("fwmark"), std::string::npos) << when;
  }

  std::unique_ptr<pw::TimerQueuePort> timerPort = pw::makeSimTimerQueuePort(host);
};

// A disconnect that says a start follows keeps the tunnel's place: the adapter stays with
// its routes, IPv6 stays blocked, and a connection opened before the next tunnel is up
// waits in the adapter and is answered through that tunnel at its first SYN, never leaving
// by the physical link. The next start takes the adapter over; a plain disconnect then
// removes everything.
TEST_F(RealCoreMoveTest, AMoveKeepsTheTunnelsPlaceAndTheNextTunnelAnswersWhatWasSentBetween) {
  const std::string link = platform::wintun::linuxInterfaceName(routes::kDraxoAdapterAlias);
  const DestinationListener listener(*network, addresses.destination);
  ASSERT_NE(listener.port(), 0);
  const std::string firstId = "e2e0000000000000000000000000b201";
  const std::string secondId = "e2e0000000000000000000000000b202";
  ASSERT_TRUE(connectAs(firstId));
  const pw::InterfaceLuid adapter = luidOf(link);
  ASSERT_NE(adapter, 0u);

  ASSERT_EQ(callAndWait("disconnect", EncodableMap{{"operation_id", firstId}, {"moving", true}}),
            MethodOutcome::success(true));
  EXPECT_EQ(luidOf(link), adapter) << "the adapter stays between the two tunnels";
  const std::string between = ipShow({"-4", "route", "show"});
  EXPECT_NE(between.find("0.0.0.0/1 dev " + link), std::string::npos) << between;
  EXPECT_NE(between.find("128.0.0.0/1 dev " + link), std::string::npos) << between;
  EXPECT_NE(ipShow({"-4", "route", "get", addresses.destination}).find("dev " + link), std::string::npos);
  EXPECT_NE(ipShow({"-6", "route", "show", "default"}).find("dev lo"), std::string::npos);
  EXPECT_EQ(callAndWait("status"), MethodOutcome::success("disconnected"));
  // The program's own sockets leave by the physical route meanwhile, and only they.
  const DestinationListener backend(*network, addresses.node);
  ASSERT_NE(backend.port(), 0);
  PendingConnection own(addresses.node, backend.port(), netif::kProgramSocketMark);
  PendingConnection users(addresses.node, backend.port());
  EXPECT_EQ(own.settle(std::chrono::seconds(5)), 0) << "a request of the program's own between the tunnels";
  EXPECT_EQ(users.settle(std::chrono::milliseconds(200)), ETIMEDOUT) << "the user's waits in the adapter";
  EXPECT_NE(ipShow({"-4", "route", "get", addresses.destination, "mark", "0x4b560002"}).find("dev " + link),
            std::string::npos);

  PendingConnection opened(addresses.destination, listener.port());
  ASSERT_TRUE(connectAs(secondId));
  EXPECT_EQ(ipShow({"-4", "rule", "show"}).find("fwmark"), std::string::npos) << "the start took the place";
  EXPECT_EQ(opened.settle(std::chrono::seconds(10)), 0);
  EXPECT_EQ(opened.retransmissions(), 0u) << "the SYN sent between the tunnels waited for the second one";
  EXPECT_EQ(luidOf(link), adapter) << "the second tunnel took the adapter over";
  EXPECT_EQ(bridge->draxoTunnel.tunnelAdapterLuid.load(), adapter);
  EXPECT_EQ(bridge->draxoTunnel.heldAdapterLuid.load(), 0u);
  clock.advance(kHeldPlaceWait);  // the kept place's deadline ended with the start
  EXPECT_EQ(luidOf(link), adapter);
  const std::int64_t index = linuxIp->luidToIndex(adapter).value;
  const EncodableMap captured{{"known", true}, {"captured", true}, {"tunnel_if", index}, {"best_if", index}};
  EXPECT_EQ(callAndWait("routeCheck"), MethodOutcome::success(captured));

  ASSERT_EQ(callAndWait("disconnect", EncodableMap{{"operation_id", secondId}}), MethodOutcome::success(true));
  expectNothingLeft("after the plain disconnect");
}

// A connection the first tunnel is still dialling when the move is asked for (its
// destination keeps quiet towards the node) goes to the next tunnel with the adapter: that
// tunnel dials it once the destination answers, and the application's first SYN is
// answered, neither refused by the tunnel that went nor left to its retransmission.
TEST_F(RealCoreMoveTest, AConnectionStillBeingDialledAtTheMoveIsAnsweredByTheNextTunnel) {
  const DestinationListener listener(*network, addresses.destination);
  ASSERT_NE(listener.port(), 0);
  const std::string firstId = "e2e0000000000000000000000000b401";
  const std::string secondId = "e2e0000000000000000000000000b402";
  ASSERT_TRUE(connectAs(firstId));
  const std::string table = "kvmovedial";
  for (const auto& argv : std::vector<std::vector<std::string>>{
           {"nft", "add", "table", "inet", table},
           {"nft", "add", "chain", "inet", table, "in", "{", "type", "filter", "hook", "input", "priority", "0", ";",
            "}"},
           {"nft", "add", "rule", "inet", table, "in", "iifname", "lo", "ip", "daddr", addresses.destination, "tcp",
            "dport", std::to_string(listener.port()), "drop"}}) {
    const auto result = network->exec(argv);
    ASSERT_TRUE(result.ok()) << korvel::testing::netns::describe(argv, result);
  }

  PendingConnection opened(addresses.destination, listener.port());
  // The first tunnel has read the SYN and asked the node to dial: the node's SYN is out.
  const std::vector<std::string> dialling{"ss", "-Htn", "state", "syn-sent", "dst", addresses.destination};
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (network->exec(dialling).output.empty() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_FALSE(network->exec(dialling).output.empty()) << "the first tunnel never dialled the destination";

  ASSERT_EQ(callAndWait("disconnect", EncodableMap{{"operation_id", firstId}, {"moving", true}}),
            MethodOutcome::success(true));
  ASSERT_TRUE(network->exec({"nft", "delete", "table", "inet", table}).ok());
  ASSERT_TRUE(connectAs(secondId));
  EXPECT_EQ(opened.settle(std::chrono::seconds(10)), 0);
  EXPECT_EQ(opened.retransmissions(), 0u) << "the SYN the first tunnel was dialling went to the second one";
  ASSERT_EQ(callAndWait("disconnect", EncodableMap{{"operation_id", secondId}}), MethodOutcome::success(true));
}

// A connection the first tunnel answered cannot go with the adapter: the move resets it
// towards its application, which learns at once that it ended instead of waiting for an
// answer from the tunnel that went.
TEST_F(RealCoreMoveTest, AConnectionTheFirstTunnelAnsweredIsResetAtTheMove) {
  const DestinationListener listener(*network, addresses.destination);
  ASSERT_NE(listener.port(), 0);
  const std::string id = "e2e0000000000000000000000000b501";
  ASSERT_TRUE(connectAs(id));
  PendingConnection opened(addresses.destination, listener.port());
  ASSERT_EQ(opened.settle(std::chrono::seconds(10)), 0);
  EXPECT_EQ(opened.ending(std::chrono::milliseconds(0)), ETIMEDOUT) << "the connection is open";

  ASSERT_EQ(callAndWait("disconnect", EncodableMap{{"operation_id", id}, {"moving", true}}),
            MethodOutcome::success(true));
  EXPECT_EQ(opened.ending(std::chrono::seconds(5)), ECONNRESET);
  ASSERT_EQ(callAndWait("disconnect", EncodableMap{{"operation_id", id}}), MethodOutcome::success(true));
  expectNothingLeft("after the plain disconnect");
}

// A place kept for a start that never comes goes whole: at the next plain disconnect, when
// the wait for the start ends, or with the bridge at the program's end.
TEST_F(RealCoreMoveTest, AKeptPlaceWithoutAStartAfterItGoesWhole) {
  const std::string link = platform::wintun::linuxInterfaceName(routes::kDraxoAdapterAlias);
  enum class End { plainDisconnect, waitOver, shutdown };
  const struct {
    End end;
    const char* what;
    const char* id;
  } cases[] = {{End::plainDisconnect, "a plain disconnect", "e2e0000000000000000000000000b301"},
               {End::waitOver, "the wait for a start", "e2e0000000000000000000000000b302"},
               {End::shutdown, "the shutdown", "e2e0000000000000000000000000b303"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(connectAs(c.id)) << c.what;
    ASSERT_EQ(callAndWait("disconnect", EncodableMap{{"operation_id", c.id}, {"moving", true}}),
              MethodOutcome::success(true));
    ASSERT_NE(luidOf(link), 0u) << c.what;
    switch (c.end) {
      case End::plainDisconnect:
        EXPECT_EQ(callAndWait("disconnect", EncodableMap{{"operation_id", c.id}}), MethodOutcome::success(true));
        break;
      case End::waitOver:
        clock.advance(kHeldPlaceWait - std::chrono::seconds(1));
        EXPECT_NE(luidOf(link), 0u) << "the place waits for its start";
        clock.advance(std::chrono::seconds(1));
        break;
      case End::shutdown:
        DestroyVpnBridge(bridge);
        break;
    }
    expectNothingLeft(c.what);
    if (c.end == End::shutdown) {
      startBridgeWith(bridgeContext);
    } else {
      EXPECT_EQ(bridge->draxoTunnel.heldAdapterLuid.load(), 0u) << c.what;
    }
  }
}

}  // namespace
}  // namespace korvel::runner
