/*
 * Builds the world the end-to-end tests run in and takes it down again. The first enterWorld moves
 * the process into network and mount namespaces of its own and lays out the links; a failure there
 * is kept in whyNot until startWorld reports it. For each test startWorld then brings up the node
 * and the destination, the backend, the runner's bridge and the app's client, in that order,
 * because each step uses what the earlier ones left in the fixture. stopWorld goes the other way,
 * bridge first, so that nothing still points at a part already gone.
 */
#include "testing/e2e/support/draxo_world_test.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <future>

#include "app/main/app_support_folder.h"
#include "app/main/draxo_wiring.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "app/services/caches/cache_sealer.h"
#include "app/services/draxo/cache/draxo_profile_cache.h"
#include "app/services/draxo/enroll/draxo_enrollment.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/preferences/preferences.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/utils/local_file_system.h"
#include "app/utils/testing/access_token_of.h"
#include "lib/rtnl/connection.h"
#include "lib/time/system_clock.h"
#include "native/draxo/e2e/relay_servers.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/win/dns/sim_dns.h"
#include "platform/win/wfp/sim_wfp.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/draxo_feature_routes.h"
#include "testing/backend/draxo_enrollment_backend.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/world/destination_web.h"
#include "windows/vpn_bridge/draxo/channel/draxo_channel.h"
#include "windows/vpn_bridge/draxo/core/core_binding.h"
#include "windows/vpn_bridge/draxo/tests/program_at.h"
#include "windows/vpn_bridge/vpn_channel.h"

namespace korvel::testing::e2e {

namespace fs = std::filesystem;
namespace pw = platform::win;
using namespace std::chrono_literals;
using netns::NetworkNamespace;

namespace {

// The far end of the machine's physical link. It exists only inside the network's namespace, where
// it carries the router's address.
constexpr const char* kNetworkLink = "kvlan0";
// The veth between the network and the destination: the network's end and the destination's.
constexpr const char* kToDestinationLink = "kvdst0";
constexpr const char* kDestinationLink = "kvdst1";
// The largest answer a fetch keeps.
constexpr const char* kMaxFetchBytes = "65536";

// An empty string stands for success, here and in the other setup helpers that return one, so
// callers stop at the first answer that is not empty.
std::string failureOf(const std::vector<std::string>& argv) {
  const auto result = netns::runCommand(argv);
  return result.ok() ? std::string() : netns::describe(argv, result);
}

}  // namespace

std::string describeFailure(const std::exception_ptr& error) { return toolkit::async::describe(error); }

// A command that fails also gives an empty string. `ip link show` for a missing device exits with
// an error, which is why tests compare its answer with "" to see that an adapter is gone.
std::string ipShow(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"ip"};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto result = netns::runCommand(argv);
  return result.ok() ? result.output : std::string();
}

void DraxoWorldTest::enterWorld(const std::string& name) {
  // Set before the work starts, so a failed attempt is not repeated: a later call returns here and
  // whyNot still holds the first reason.
  if (prepared) return;
  prepared = true;
  // The process id keeps the passwd copy and the test folder of two runs apart in the shared temp
  // directory.
  processName = name + "-" + std::to_string(::getpid());
  // unshare moves only the calling thread. Threads started afterwards inherit the new namespaces,
  // but one already running would stay in the host's, so this has to come before anything that
  // starts threads.
  if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
    whyNot = std::string("cannot enter namespaces of its own: ") + std::strerror(errno);
    return;
  }
  if (std::string error = privatePasswd(name); !error.empty()) {
    whyNot = error;
    return;
  }
  if (std::string error = makeNetwork(); !error.empty()) whyNot = error;
}

// A copy of the account list over /etc/passwd in this mount namespace only; the copy stays
// writable, so node users can be added to it later.
std::string DraxoWorldTest::privatePasswd(const std::string& name) {
  // Has to come before the bind mount below. Where the root mount is shared, a new namespace still
  // passes its mounts on to the host, and the copy would cover the host's own /etc/passwd.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("mount private: ") + std::strerror(errno);
  }
  passwdCopy = (fs::temp_directory_path() / ("korvel-" + processName + "-passwd")).string();
  std::error_code error;
  fs::copy_file("/etc/passwd", passwdCopy, fs::copy_options::overwrite_existing, error);
  if (error) return "copy passwd for " + name + ": " + error.message();
  // A bind mount holds on to the file itself, not its name. Lines appended to passwdCopy therefore
  // show in /etc/passwd at once, while replacing the copy with a new file would leave the old one
  // mounted.
  if (::mount(passwdCopy.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0) {
    return std::string("bind passwd: ") + std::strerror(errno);
  }
  return {};
}

void DraxoWorldTest::leaveWorld() {
  if (!passwdCopy.empty()) ::unlink(passwdCopy.c_str());  // the mount keeps it while it lasts
}

// Three namespaces in a row: the machine (this process), the network with the router's and the
// node's addresses, and the destination. One veth pair joins each neighbouring two. Returns the
// first error, or an empty string when all links stand.
std::string DraxoWorldTest::makeNetwork() {
  auto made = NetworkNamespace::create();
  if (!made) return made.error().message();
  network = std::move(*made);
  auto beyond = NetworkNamespace::create();
  if (!beyond) return beyond.error().message();
  destinationSide = std::move(*beyond);
  // The destination knows no way back to the machine, and the network forwards nothing of
  // the machine's (namespaces may start with the host's IPv4 settings): only what the node
  // sends from the network reaches it.
  if (auto error = network->sysctl("net.ipv4.ip_forward", "0")) return error.message();
  // This runs from SetUpTestSuite, before any fixture object exists, so the addresses come from a
  // default WorldAddresses.
  const WorldAddresses a;
  // The order matters: the veth's peer is created straight in the network's namespace, and the
  // kernel refuses the default route until the link has its address and is up, since the gateway
  // would not be reachable.
  for (const auto& argv : std::vector<std::vector<std::string>>{
           {"ip", "link", "set", "lo", "up"},
           {"ip", "link", "add", a.physicalLink, "type", "veth", "peer", "name", kNetworkLink, "netns",
            network->name()},
           {"ip", "addr", "add", a.physical + "/24", "dev", a.physicalLink},
           {"ip", "link", "set", a.physicalLink, "up"},
           {"ip", "route", "add", "default", "via", a.router, "dev", a.physicalLink}}) {
    if (std::string error = failureOf(argv); !error.empty()) return error;
  }
  // The node's address sits on the network's loopback, so packets the machine sends by its default
  // route are delivered there locally and need no forwarding. What the node sends on to the
  // destination leaves with destinationGateway as its source, the address tests expect to see
  // there.
  if (auto error = network->ipBatch(
          {"link set lo up", "addr add " + a.router + "/24 dev " + kNetworkLink,
           std::string("link set ") + kNetworkLink + " up", "addr add " + a.node + "/32 dev lo",
           std::string("link add ") + kToDestinationLink + " type veth peer name " + kDestinationLink + " netns " +
               destinationSide->name(),
           "addr add " + a.destinationGateway + "/24 dev " + kToDestinationLink,
           std::string("link set ") + kToDestinationLink + " up"})) {
    return error.message();
  }
  if (auto error = destinationSide->ipBatch({"link set lo up",
                                             "addr add " + a.destination + "/24 dev " + kDestinationLink,
                                             std::string("link set ") + kDestinationLink + " up"})) {
    return error.message();
  }
  return {};
}

// A skip or fatal failure inside a step returns from that step only, hence the check after each
// one. The device comes last because it needs the configured identity store, the running sshd and
// the passwd copy.
void DraxoWorldTest::startWorld(toolkit::async::Executor& loop) {
  if (!whyNot.empty()) KORVEL_PEER_UNAVAILABLE(whyNot);
  if (::access("/dev/net/tun", R_OK | W_OK) != 0) KORVEL_PEER_UNAVAILABLE("no /dev/net/tun");
  auto ends = toolkit::channels::BinaryMessenger::linkedPair(loop);
  runnerEnd = std::move(ends.first);
  appEnd = std::move(ends.second);
  secureStorage = std::make_shared<plugins::FakeSecureStorage>(loop);
  appFiles = std::make_shared<app::LocalFileSystem>();
  startPeers();
  if (IsSkipped() || HasFatalFailure()) return;
  startBackend();
  if (IsSkipped() || HasFatalFailure()) return;
  startRunner();
  if (HasFatalFailure()) return;
  configureApp(loop);
  if (HasFatalFailure()) return;
  tellTheNodeAboutTheDevice();
}

void DraxoWorldTest::startPeers() {
  std::string reason;
  // A socket belongs to the namespace it was created in, so sshd and the relay have to be started
  // inside the network to be found there. The lambda only fills in peer, relay and reason;
  // failures are reported after it returns.
  const auto entered = network->runInside([&] {
    peer = draxo_node::DraxoNodePeer::start({}, reason);
    if (peer) relay = std::make_unique<core::e2e::TcpServer>(addresses.node, peer->sshd().port());
  });
  if (entered) KORVEL_PEER_UNAVAILABLE(entered.message());
  if (!peer) KORVEL_PEER_UNAVAILABLE(reason);
  if (relay->port() == 0) KORVEL_PEER_UNAVAILABLE("cannot listen on the node's address");
  const std::uint16_t port = static_cast<std::uint16_t>(std::stoi(peerSetting("KORVEL_E2E_DESTINATION_PORT", "80")));
  std::string served;
  // Same pattern on the destination's side: the error text is carried out in `served` and reported
  // once the thread is back in its own namespace.
  const auto beyond = destinationSide->runInside([&] {
    auto web = world::DestinationWeb::start(addresses.destination, port);
    if (web) {
      destinationWeb = std::move(*web);
    } else {
      served = web.error().message();
    }
  });
  if (beyond) KORVEL_PEER_UNAVAILABLE(beyond.message());
  if (!destinationWeb) KORVEL_PEER_UNAVAILABLE("the destination's web server: " + served);
  _destinationPort = port;
}

void DraxoWorldTest::startBackend() {
  backend::BackendSettings settings;
  settings.bindAddress = addresses.backend;
  settings.port = std::stoi(peerSetting("KORVEL_TEST_BACKEND_PORT", "0"));
  settings.mirrorPort = std::stoi(peerSetting("KORVEL_TEST_BACKEND_MIRROR_PORT", "0"));
  server = std::make_unique<backend::BackendServer>(settings);
  try {
    server->start();
  } catch (const std::exception& e) {
    KORVEL_PEER_UNAVAILABLE(std::string("test backend: ") + e.what());
  }
  // Needs startPeers to have run. The port given out is the relay's, not sshd's own, while the
  // host key is that of the sshd whose port the relay was given.
  server->draxoEnrollment().setNode({.host = addresses.node,
                                     .port = relay->port(),
                                     .hostKey = peer->sshd().hostKey("ssh-ed25519").authorizedKeyText()});
  // The world's node speaks protocol 1: the service's grant offers no other.
  server->draxoFeatures().setGrant(kWorldDraxoService, {.features = {}, .canary = false});
}

// The bridge as the program builds it on Linux: the `linux` IP helper, the simulated DNS
// and filter engine, the built core in the program's vpn folder, its VPN and Draxo channels
// on the runner's end of the messenger the app sends on.
void DraxoWorldTest::startRunner() {
  // A netlink socket sees the namespace it was opened in, so this one reads and changes only the
  // world's links and routes.
  auto opened = rtnl::Connection::open();
  ASSERT_TRUE(opened.ok()) << opened.status.text;
  linuxIp = pw::makeLinuxIpHelperPort(std::move(opened.value));
  // Gives the simulated DNS a test for whether an interface still exists: it holds while the LUID
  // resolves to an index, and fails once the adapter is removed.
  host.facet<pw::sim::SimDns>().followInterfaces(
      [this](pw::InterfaceLuid luid) { return linuxIp->luidToIndex(luid).ok(); });

  root = fs::temp_directory_path() / ("korvel-" + processName);
  // Tests of one process share this folder name. Leftovers would make copy_file below throw, as it
  // does not overwrite an existing file by default.
  fs::remove_all(root);
  fs::create_directories(root / "vpn");
  fs::create_directories(root / "cache");
  fs::create_directories(root / "support");
  fs::copy_file(KORVEL_DRAXO_CORE_PATH, root / "vpn" / runner::kDraxoCoreFileName);
  program = std::make_unique<runner::draxo_testing::ProgramAt>((root / "korvel_vpn").string());

  runner::DestroyVpnBridge(bridge);
  auto c = context();
  // The bridge gets plain pointers here and owns none of them: linuxIp, program and modules have
  // to outlive it.
  c.ip = linuxIp.get();
  c.identity = program.get();
  c.modules = modules.get();
  c.ticks = nullptr;  // the machine's clock and real pauses: the core runs in real time
  c.workerSleep = {};
  files.addFolder((root / "vpn").string());
  bridge = runner::InitVpnBridge(c);
  using toolkit::channels::MethodCall;
  using toolkit::channels::MethodChannel;
  using toolkit::channels::MethodResult;
  // The bridge owns its channels, but they refer to runnerEnd, so the bridge must be destroyed
  // before that end is reset. The handlers look up `bridge` at each call.
  bridge->vpnChannel = std::make_unique<MethodChannel>(runner::kVpnChannelName, *runnerEnd);
  bridge->vpnChannel->setMethodCallHandler(
      [this](MethodCall call, MethodResult result) { runner::HandleVpnMethodCall(*bridge, call, std::move(result)); });
  bridge->draxoChannel = std::make_unique<MethodChannel>(runner::kDraxoChannelName, *runnerEnd);
  bridge->draxoChannel->setMethodCallHandler([this](MethodCall call, MethodResult result) {
    runner::HandleDraxoMethodCall(*bridge, call, std::move(result));
  });
}

// The app's Draxo client wired as the app's entry wires it (its cache and support folders
// under the test's root), signed in as the owner.
void DraxoWorldTest::configureApp(toolkit::async::Executor& loop) {
  ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  ::setenv(app::kAppSupportDirVariable, (root / "support").c_str(), 1);
  // The app's services keep process-wide state, so whatever an earlier test left is reset before
  // this world's backend is set.
  app::MyAPI::reset();
  app::ApiEndpoint::setContext(app::testing::backendEndpointContext(loop, *server, addresses.backend));
  app::Preferences::setStorage(nullptr);
  app::DraxoIdentityStore::configure({.storage = secureStorage});
  // With memoryOnly off the sealed profile also reaches the cache folder, where a test opens the
  // file and checks that it is sealed.
  app::CacheSealer::configure({.storage = secureStorage, .files = appFiles, .workers = workers, .memoryOnly = false});
  app::DraxoEnrollment::reset();
  app::wireDraxo({.messenger = &*appEnd,
                  .clock = &time::SystemClock::instance(),
                  .workers = workers,
                  .files = appFiles,
                  .secureStorage = secureStorage});
  app::MyAPI::_adoptTokens(app::testing::accessTokenOf(kWorldOwner, std::chrono::hours(1)), "rt-1");
  // Tells stopWorld that there is app state to undo; a start that was skipped earlier leaves it
  // false.
  appConfigured = true;
}

// The device key the enrolment will use, made now through the identity store; sshd
// authorises it and the node user the backend names for it is made.
void DraxoWorldTest::tellTheNodeAboutTheDevice() {
  toolkit::async::Future<app::DraxoIdentity> made = app::DraxoIdentityStore::load(kWorldOwner);
  ASSERT_TRUE(pump(made));
  ASSERT_FALSE(made.hasError()) << describeFailure(made.error());
  app::DraxoIdentity identity = made.value();
  // Only the public key and its id are used from here on, so this copy's private seed is wiped
  // straight away.
  identity.wipeSeed();
  deviceKeyId = identity.keyId;
  {
    // OpenSSH reads authorized_keys at each login, so the appended key counts without a restart.
    // The block closes the file, and so flushes it, before the test goes on.
    std::ofstream keys(peer->sshd().directory() + "/authorized_keys", std::ios::app);
    keys << identity.publicKey << " draxo-device\n";
    ASSERT_TRUE(keys.good());
  }
  const std::string deviceId = backend::DraxoEnrollmentBackend::deviceIdFor(kWorldDraxoService, deviceKeyId);
  std::ofstream users(passwdCopy, std::ios::app);
  // One passwd line with the test process's own ids: for uid 0 and gid 0 it reads kd_, up to 24
  // characters of the device id, then :x:0:0::/root:/bin/sh, the empty field being the comment.
  users << "kd_" << deviceId.substr(0, 24) << ":x:" << ::getuid() << ":" << ::getgid() << "::/root:/bin/sh\n";
  ASSERT_TRUE(users.good());
}

void DraxoWorldTest::stopWorld() {
  runner::DestroyVpnBridge(bridge);
  // The app's services were handed a raw pointer to appEnd and shares of the storage, so they are
  // cleared before those are reset below.
  if (appConfigured) {
    app::MyAPI::_http().close(true);
    app::DraxoEnrollment::reset();
    app::DraxoProfileCache::configure({});
    app::CacheSealer::configure({});
    app::DraxoVPNProtocol::configure({});
    app::MyAPI::reset();
    app::ApiEndpoint::setContext({});
    app::Preferences::setStorage(nullptr);
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv(app::kAppSupportDirVariable);
    appConfigured = false;
  }
  // The messenger's ends and the storage go before the loop they were made on.
  secureStorage.reset();
  runnerEnd.reset();
  appEnd.reset();
  // Errors while deleting are dropped, so a leftover file does not throw out of the teardown.
  std::error_code ignored;
  if (!root.empty()) fs::remove_all(root, ignored);
}

DraxoWorldTest::~DraxoWorldTest() = default;

// The path has to begin with a slash: with port 80, "/whoami" gives the destination's address
// followed by ":80/whoami".
std::string DraxoWorldTest::destinationUrl(const std::string& path) const {
  return "http://" + addresses.destination + ":" + std::to_string(_destinationPort) + path;
}

std::vector<std::string> DraxoWorldTest::destinationPeers() const {
  return destinationWeb ? destinationWeb->peers() : std::vector<std::string>{};
}

// curl runs on a second thread while this one keeps the loop going, so bridge and app work that
// needs the loop is not held up. The limits are staggered: for 3s, curl gives up at 3s, runCommand
// at 8s and the pumping at 13s, so a timeout normally comes back as curl's own error. get() waits
// for the thread in any case.
netns::CommandResult DraxoWorldTest::fetch(const std::string& url, std::chrono::seconds limit) {
  const std::vector<std::string> argv{"curl",           "--silent", "--show-error", "--noproxy",
                                      "*",              "--max-time", std::to_string(limit.count()),
                                      "--max-filesize", kMaxFetchBytes, url};
  auto running = std::async(std::launch::async, [argv, limit] { return netns::runCommand(argv, {}, limit + 5s); });
  pumpUntil([&running] { return running.wait_for(0s) == std::future_status::ready; }, limit + 10s);
  return running.get();
}

std::string DraxoWorldTest::bridgeLog() const {
  const auto bytes = files.read((root / "vpn" / runner::kBridgeLogFileName).string());
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Zero means that no interface has this alias, so tests check for it before using the value.
pw::InterfaceLuid DraxoWorldTest::luidOf(const std::string& alias) const {
  const auto found = linuxIp->aliasToLuid(alias);
  return found.ok() ? found.value : 0;
}

// Nothing is sent: the simulated filter engine is asked what it would do with a DNS query to a
// public resolver leaving through the given interface. Comparing the adapter with the physical
// link shows whether DNS is held to the tunnel.
pw::WfpAction DraxoWorldTest::dnsVerdict(pw::InterfaceLuid through) {
  const pw::WfpConnection query{.layer = pw::WfpLayer::aleAuthConnectV4,
                                .localInterface = through,
                                .remoteAddress = *toolkit::io::net::IpAddress::parse("8.8.8.8"),
                                .remotePort = 53};
  return host.facet<pw::sim::SimWfp>().evaluate(query).action;
}

}  // namespace korvel::testing::e2e
