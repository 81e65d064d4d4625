// The Draxo client from end to end, in one process with one event loop, wired as the app's
// entry wires it: the driver's connect enrols the device against the test backend over TLS,
// the enrolled profile lands sealed in the profile cache, and the driver's start hands it
// through the runner's bridge to the real tunnel core, which dials the test node under sshd; the bridge addresses and
// routes the core's adapter through the Linux IP helper and limits DNS in the simulated
// filter engine. The driver's disconnect takes all of it away again.
//
// The world: the process enters network and mount namespaces of its own (the machine, with
// its physical veth end and the IPv4 default route); the veth's other end is the network,
// where sshd with the test node listens behind a relay on the node's address. The backend
// listens on the machine's loopback. The device key is made in the identity store before the
// test enrols it, and the node is told about it as an operator's enrolment would: sshd
// authorises its public key and the node user the backend names for it is another name of
// the current account (in this process's mount namespace only). Every address is a setting
// (KORVEL_E2E_*, KORVEL_TEST_BACKEND_HOST).

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/main/app_support_folder.h"
#include "app/main/draxo_wiring.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "app/services/caches/cache_sealer.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/preferences/preferences.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/utils/local_file_system.h"
#include "lib/crypto/base64.h"
#include "lib/json/json.h"
#include "lib/rtnl/connection.h"
#include "lib/time/system_clock.h"
#include "native/draxo/e2e/relay_servers.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/qt_executor.h"
#include "platform/toolkit/async/worker_pool.h"
#include "platform/win/dns/sim_dns.h"
#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/modules/module_port.h"
#include "platform/win/wfp/sim_wfp.h"
#include "platform/wintun/interface_names.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/draxo_enrollment_backend.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/netns/command.h"
#include "testing/netns/network_namespace.h"
#include "testing/support/peer.h"
#include "windows/vpn_bridge/draxo/channel/draxo_channel.h"
#include "windows/vpn_bridge/draxo/core/core_binding.h"
#include "windows/vpn_bridge/draxo/tests/program_at.h"
#include "windows/vpn_bridge/routes/interface_lookup.h"
#include "windows/vpn_bridge/tests/bridge_fixture.h"

namespace korvel::app {
namespace {

namespace fs = std::filesystem;
namespace pw = platform::win;
using namespace std::chrono_literals;
using json::Json;
using korvel::testing::peerSetting;
using korvel::testing::netns::NetworkNamespace;
using toolkit::async::Future;

struct Addresses {
  std::string physical = peerSetting("KORVEL_E2E_PHYSICAL_ADDRESS", "10.210.0.2");
  std::string router = peerSetting("KORVEL_E2E_ROUTER_ADDRESS", "10.210.0.1");
  std::string node = peerSetting("KORVEL_E2E_NODE_ADDRESS", "10.201.0.1");
  std::string physicalLink = peerSetting("KORVEL_E2E_PHYSICAL_LINK", "kvphys0");
  std::string backend = peerSetting("KORVEL_TEST_BACKEND_HOST", "127.0.0.1");
};

constexpr const char* kNetworkLink = "kvlan0";
const std::string kOwner = "1001";
const std::string kService = "svc-1001";
// What the backend's service configuration hands the driver for a Draxo service.
const std::string kDescriptor = R"({"protocol":"korvel-draxo","profile_schema_version":1,"enrollment_required":true})";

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

// An access token whose owner claim is `owner`, valid for an hour.
std::string tokenOf(const std::string& owner) {
  const auto exp =
      std::chrono::duration_cast<std::chrono::seconds>((std::chrono::system_clock::now() + 1h).time_since_epoch());
  const std::string claims = Json{{"client_id", owner}, {"exp", exp.count()}}.dump();
  return "h." +
         crypto::base64Encode(crypto::asBytes(claims), crypto::Base64Alphabet::Url, crypto::Base64Padding::Without) +
         ".s";
}

std::string describe(const std::exception_ptr& error) { return toolkit::async::describe(error); }

class DraxoClientE2eTest : public runner::bridge_testing::BridgeFixture {
 protected:
  static void SetUpTestSuite() {
    if (prepared) return;
    prepared = true;
    // Before the core, the backend or any peer makes a thread, so all of them live here.
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
      whyNot = std::string("cannot enter namespaces of its own: ") + std::strerror(errno);
      return;
    }
    if (std::string error = privatePasswd(); !error.empty()) {
      whyNot = error;
      return;
    }
    if (std::string error = makeNetwork(); !error.empty()) whyNot = error;
  }

  // A copy of the account list over /etc/passwd in this mount namespace only; the copy stays
  // writable, so node users can be added to it later.
  static std::string privatePasswd() {
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("mount private: ") + std::strerror(errno);
    }
    passwdCopy = (fs::temp_directory_path() / ("korvel-draxo-client-e2e-passwd-" + std::to_string(::getpid()))).string();
    std::error_code error;
    fs::copy_file("/etc/passwd", passwdCopy, fs::copy_options::overwrite_existing, error);
    if (error) return "copy passwd: " + error.message();
    if (::mount(passwdCopy.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0) {
      return std::string("bind passwd: ") + std::strerror(errno);
    }
    return {};
  }

  static void TearDownTestSuite() {
    if (!passwdCopy.empty()) ::unlink(passwdCopy.c_str());  // the mount keeps it while it lasts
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
    startBackend();
    if (IsSkipped() || HasFatalFailure()) return;
    startRunner();
    if (HasFatalFailure()) return;
    configureApp();
    if (HasFatalFailure()) return;
    tellTheNodeAboutTheDevice();
  }

  void startBackend() {
    korvel::testing::backend::BackendSettings settings;
    settings.bindAddress = addresses.backend;
    settings.port = std::stoi(peerSetting("KORVEL_TEST_BACKEND_PORT", "0"));
    settings.mirrorPort = std::stoi(peerSetting("KORVEL_TEST_BACKEND_MIRROR_PORT", "0"));
    server = std::make_unique<korvel::testing::backend::BackendServer>(settings);
    try {
      server->start();
    } catch (const std::exception& e) {
      KORVEL_PEER_UNAVAILABLE(std::string("test backend: ") + e.what());
    }
    server->draxoEnrollment().setNode({.host = addresses.node,
                                       .port = relay->port(),
                                       .hostKey = peer->sshd().hostKey("ssh-ed25519").authorizedKeyText()});
  }

  // The bridge as the program builds it on Linux: the `linux` IP helper, the simulated DNS
  // and filter engine, the built core in the program's vpn folder, its Draxo channel on the
  // runner's end of the messenger the app sends on.
  void startRunner() {
    auto opened = rtnl::Connection::open();
    ASSERT_TRUE(opened.ok()) << opened.status.text;
    linuxIp = pw::makeLinuxIpHelperPort(std::move(opened.value));
    host.facet<pw::sim::SimDns>().followInterfaces(
        [this](pw::InterfaceLuid luid) { return linuxIp->luidToIndex(luid).ok(); });

    root = fs::temp_directory_path() / ("korvel-draxo-client-e2e-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "vpn");
    fs::create_directories(root / "cache");
    fs::create_directories(root / "support");
    fs::copy_file(KORVEL_DRAXO_CORE_PATH, root / "vpn" / runner::kDraxoCoreFileName);
    program = std::make_unique<runner::draxo_testing::ProgramAt>((root / "korvel_vpn").string());

    runner::DestroyVpnBridge(bridge);
    auto c = context();
    c.ip = linuxIp.get();
    c.identity = program.get();
    c.modules = modules.get();
    c.ticks = nullptr;  // the machine's clock and real pauses: the core runs in real time
    c.workerSleep = {};
    files.addFolder((root / "vpn").string());
    bridge = runner::InitVpnBridge(c);
    bridge->draxoChannel = std::make_unique<toolkit::channels::MethodChannel>(runner::kDraxoChannelName, *runnerEnd);
    bridge->draxoChannel->setMethodCallHandler(
        [this](toolkit::channels::MethodCall call, toolkit::channels::MethodResult result) {
          runner::HandleDraxoMethodCall(*bridge, call, std::move(result));
        });
  }

  // The app's Draxo client wired as the app's entry wires it (its cache and support folders
  // under the test's root), signed in as the owner.
  void configureApp() {
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    ::setenv(kAppSupportDirVariable, (root / "support").c_str(), 1);
    MyAPI::reset();
    ApiEndpoint::setContext(testing::backendEndpointContext(qtExecutor, *server, addresses.backend));
    Preferences::setStorage(nullptr);
    DraxoIdentityStore::configure({.storage = secureStorage});
    CacheSealer::configure({.storage = secureStorage, .files = appFiles, .workers = workers, .memoryOnly = false});
    DraxoEnrollment::reset();
    wireDraxo({.messenger = &*appEnd,
               .clock = &time::SystemClock::instance(),
               .workers = workers,
               .files = appFiles,
               .secureStorage = secureStorage});
    MyAPI::_adoptTokens(tokenOf(kOwner), "rt-1");
    appConfigured = true;
  }

  // The device key the enrolment will use, made now through the identity store; sshd
  // authorises it and the node user the backend names for it is made.
  void tellTheNodeAboutTheDevice() {
    Future<DraxoIdentity> made = DraxoIdentityStore::load(kOwner);
    ASSERT_TRUE(pump(made));
    ASSERT_FALSE(made.hasError()) << describe(made.error());
    DraxoIdentity identity = made.value();
    identity.wipeSeed();
    deviceKeyId = identity.keyId;
    {
      std::ofstream keys(peer->sshd().directory() + "/authorized_keys", std::ios::app);
      keys << identity.publicKey << " draxo-device\n";
      ASSERT_TRUE(keys.good());
    }
    const std::string deviceId = korvel::testing::backend::DraxoEnrollmentBackend::deviceIdFor(kService, deviceKeyId);
    std::ofstream users(passwdCopy, std::ios::app);
    users << "kd_" << deviceId.substr(0, 24) << ":x:" << ::getuid() << ":" << ::getgid() << "::/root:/bin/sh\n";
    ASSERT_TRUE(users.good());
  }

  void TearDown() override {
    if (driver && driver->startedNativeOperation() && bridge && bridge->draxoOperations.current) {
      auto stopped = driver->disconnect();
      pump(stopped, 90s);
    }
    runner::DestroyVpnBridge(bridge);
    if (appConfigured) {
      MyAPI::_http().close(true);
      DraxoEnrollment::reset();
      DraxoProfileCache::configure({});
      CacheSealer::configure({});
      DraxoVPNProtocol::configure({});
      MyAPI::reset();
      ApiEndpoint::setContext({});
      Preferences::setStorage(nullptr);
      ::unsetenv("XDG_CACHE_HOME");
      ::unsetenv(kAppSupportDirVariable);
    }
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
  }

  // Runs the one event loop until the future is ready; the limit is a safety bound.
  template <class T>
  bool pump(const Future<T>& f, std::chrono::milliseconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!f.isReady()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
  }

  std::string bridgeLog() const {
    const auto bytes = files.read((root / "vpn" / runner::kBridgeLogFileName).string());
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
  static inline std::string passwdCopy;
  static inline std::unique_ptr<NetworkNamespace> network;

  Addresses addresses;
  int argc = 1;
  char name[24] = "draxo_client_e2e_tests";
  char* argv[2] = {name, nullptr};
  QCoreApplication qtApp{argc, argv};
  toolkit::async::QtExecutor qtExecutor;
  toolkit::async::Executor::Scope qtScope{qtExecutor};
  // The runner's end and the app's end of the one messenger between them, on the one loop.
  std::pair<std::unique_ptr<toolkit::channels::BinaryMessenger>, std::unique_ptr<toolkit::channels::BinaryMessenger>>
      ends = toolkit::channels::BinaryMessenger::linkedPair(qtExecutor);
  std::unique_ptr<toolkit::channels::BinaryMessenger>& runnerEnd = ends.first;
  std::unique_ptr<toolkit::channels::BinaryMessenger>& appEnd = ends.second;
  std::shared_ptr<toolkit::async::WorkerPool> workers = std::make_shared<toolkit::async::WorkerPool>(2);
  std::shared_ptr<plugins::FakeSecureStorage> secureStorage = std::make_shared<plugins::FakeSecureStorage>(qtExecutor);
  std::shared_ptr<FileSystem> appFiles = std::make_shared<LocalFileSystem>();

  std::unique_ptr<korvel::testing::draxo_node::DraxoNodePeer> peer;
  std::unique_ptr<core::e2e::TcpServer> relay;
  std::unique_ptr<korvel::testing::backend::BackendServer> server;
  std::unique_ptr<pw::IpHelperPort> linuxIp;
  std::unique_ptr<pw::ModulePort> modules = pw::makeLinuxModulePort();
  std::unique_ptr<runner::draxo_testing::ProgramAt> program;
  fs::path root;
  bool appConfigured = false;
  std::string deviceKeyId;
  std::shared_ptr<DraxoVPNProtocol> driver;
};

TEST_F(DraxoClientE2eTest, TheAppEnrolsCachesTheProfileAndStartsAndStopsATunnelThroughTheRunnerAndTheCore) {
  const std::string link = platform::wintun::linuxInterfaceName(runner::routes::kDraxoAdapterAlias);
  const std::string defaultRoute = "default via " + addresses.router + " dev " + addresses.physicalLink;
  ASSERT_NE(ipShow({"-4", "route", "show"}).find(defaultRoute), std::string::npos);
  auto& wfp = host.facet<pw::sim::SimWfp>();
  driver = std::make_shared<DraxoVPNProtocol>();
  driver->serviceId = kService;

  Future<ConnectResult> connected = driver->connect(kDescriptor);
  ASSERT_TRUE(pump(connected, 120s)) << "the connect did not end";
  ASSERT_FALSE(connected.hasError()) << describe(connected.error());
  ASSERT_EQ(connected.value(), (ConnectResult{ConnectResultReason::success, std::nullopt})) << bridgeLog();
  EXPECT_EQ(driver->attemptFacts.value("draxo_cache", ""), "miss") << "enrolled for this connect";

  // The backend enrolled the device's key, and its profile is the service's warm copy,
  // sealed on disk.
  EXPECT_EQ(server->draxoEnrollment().enrolledKeys(kService), std::vector<std::string>{deviceKeyId});
  Future<std::optional<DraxoCachedProfile>> warm = DraxoProfileCache::load(kService);
  ASSERT_TRUE(pump(warm));
  ASSERT_FALSE(warm.hasError()) << describe(warm.error());
  ASSERT_TRUE(warm.value().has_value()) << "the enrolled profile was not cached";
  EXPECT_EQ(warm.value()->owner, kOwner);
  EXPECT_EQ(warm.value()->deviceId,
            korvel::testing::backend::DraxoEnrollmentBackend::deviceIdFor(kService, deviceKeyId));
  const fs::path file = fs::path(appCacheFolder()) / std::string(DraxoProfileCache::kFolderName) /
                        ("profile_" + DraxoProfileCache::safeServiceId(kService) + ".json");
  std::ifstream sealedFile(file);
  std::stringstream sealedText;
  sealedText << sealedFile.rdbuf();
  EXPECT_TRUE(CacheSealer::isSealed(sealedText.str())) << file << " holds: " << sealedText.str().substr(0, 40);

  // The adapter with its address, the split default routes, the carrier's host route through
  // the physical gateway, DNS only through the tunnel; the engine reads connected.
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
      << "IPv6 is held on loopback while the tunnel runs";
  const pw::InterfaceLuid adapter = luidOf(link);
  const pw::InterfaceLuid physical = luidOf(addresses.physicalLink);
  ASSERT_NE(adapter, 0u);
  EXPECT_EQ(dnsVerdict(adapter), pw::WfpAction::permit);
  EXPECT_EQ(dnsVerdict(physical), pw::WfpAction::block);
  Future<ConnectionStatus> running = driver->status();
  ASSERT_TRUE(pump(running));
  EXPECT_EQ(running.value(), ConnectionStatus::connected);
  Future<std::optional<bool>> captured = DraxoVPNProtocol::routesCaptured();
  ASSERT_TRUE(pump(captured));
  EXPECT_EQ(captured.value(), std::optional<bool>(true));

  // The driver's stop names its operation; everything the connect installed goes.
  Future<bool> stopped = driver->disconnect();
  ASSERT_TRUE(pump(stopped, 90s));
  ASSERT_FALSE(stopped.hasError()) << describe(stopped.error());
  EXPECT_TRUE(stopped.value());
  EXPECT_EQ(ipShow({"link", "show", link}), "") << "the adapter is gone";
  const std::string down = ipShow({"-4", "route", "show"});
  EXPECT_EQ(down.find(link), std::string::npos) << down;
  EXPECT_EQ(down.find(addresses.node), std::string::npos) << down;
  EXPECT_NE(down.find(defaultRoute), std::string::npos) << down;
  EXPECT_EQ(ipShow({"-6", "route", "show", "default"}), "");
  EXPECT_EQ(wfp.openSessions(), 0u);
  EXPECT_TRUE(wfp.filters().empty());
  EXPECT_EQ(dnsVerdict(physical), pw::WfpAction::permit);
  Future<ConnectionStatus> after = driver->status();
  ASSERT_TRUE(pump(after));
  EXPECT_EQ(after.value(), ConnectionStatus::disconnected);
  EXPECT_FALSE(DraxoVPNProtocol::_windowsOperationRecord());
  EXPECT_EQ(bridge->draxoOperations.current, nullptr);
}

}  // namespace
}  // namespace korvel::app
