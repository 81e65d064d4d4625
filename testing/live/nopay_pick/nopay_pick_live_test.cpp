// The test drive's route picker in the embedded world: a trial granted by the world's
// backend, whose candidates all lead to the world's node, is picked by the picker as the test
// drive's composition root builds it (the API client over TLS, the SSH banner probes, the
// native tunnel starter over the runner's Draxo channel, the route checks over HTTPS). The
// runner's side of that channel is the runner's own bridge with the real tunnel core,
// answering on the picker's loop inside the client namespace, as korvel_vpn answers the app
// it hosts; korvel_vpn's app offers no way to start a pick from outside its window, so the
// picker runs in this process beside the runner's bridge.
//
// Each candidate meets another fault, switched on the node (its settings file, which the
// node reads at every channel) as the backend hands out that candidate's profile:
//   - no banner: the candidate's port has no SSH server; the probe never finds one;
//   - tunnel refused: the node answers the tunnel's hello with a session error;
//   - sites fail: the tunnel comes up but the node refuses every flow it is asked to open;
//   - good: a clean node; its checks reach the destination over HTTPS through the node.
// The user's plan orders the singles, so the tries come in the table's order.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/features/nopay/api/client/nopay_api.h"
#include "app/features/nopay/api/race/nopay_api_race.h"
#include "app/features/nopay/api/transport/nopay_http_client.h"
#include "app/features/nopay/boot/nopay_boot.h"
#include "app/features/nopay/checks/http_nopay_head_probe.h"
#include "app/features/nopay/checks/nopay_checks.h"
#include "app/features/nopay/keys/draxo_nopay_key_provider.h"
#include "app/features/nopay/native/native_nopay_tunnel_starter.h"
#include "app/features/nopay/native/nopay_platform_parts.h"
#include "app/features/nopay/offer/records/nopay_offer.h"
#include "app/features/nopay/pick/picker/nopay_picker.h"
#include "app/features/nopay/pick/ports/nopay_observed_pick_api.h"
#include "app/features/nopay/pick/ports/nopay_pick_checks.h"
#include "app/features/nopay/pick/ports/nopay_pick_probe.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "app/services/draxo/identity/draxo_identity_store.h"
#include "app/services/preferences/preferences.h"
#include "lib/rtnl/connection.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/http/security_context.h"
#include "platform/win/dns/sim_dns.h"
#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/modules/module_port.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/nopay/nopay_backend.h"
#include "testing/draxo_node/node/node_settings.h"
#include "testing/support/peer.h"
#include "testing/world/world.h"
#include "windows/vpn_bridge/draxo/core/core_binding.h"
#include "windows/vpn_bridge/draxo/tests/program_at.h"
#include "windows/vpn_bridge/tests/bridge_fixture.h"

namespace korvel::app {
namespace {

namespace fs = std::filesystem;
namespace async = toolkit::async;
namespace backend = korvel::testing::backend;
namespace draxo_node = korvel::testing::draxo_node;
namespace world = korvel::testing::world;
using namespace std::chrono_literals;

// A node fault, laid over the world's own node settings while a candidate is tried.
enum class Fault { none, helloRefused, opensRefused };

struct CandidateCase {
  std::string cid;
  std::string label;
  // The candidate's SSH port; 0: the node's own.
  std::uint16_t port = 0;
  Fault fault = Fault::none;
};

// In the plan's order; a port where nothing listens has no banner.
const std::vector<CandidateCase> kCandidates = {
    {"c-banner", "No banner", 2222, Fault::none},
    {"c-tunnel", "Tunnel refused", 0, Fault::helloRefused},
    {"c-sites", "Sites fail", 0, Fault::opensRefused},
    {"c-good", "Good", 0, Fault::none},
};

// A session error code of the node's hello answer, and an open refusal code.
constexpr std::uint16_t kHelloRefusal = 3;
constexpr std::uint16_t kOpenRefusal = 2;

// The node's settings file: the world starts the node with it, and the node (its broker
// included) reads it again for every channel.
std::optional<fs::path> nodeSettingsFile(const world::WorldSettings& s) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(fs::path(s.workFolder()) / "node", ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().filename() == "node_settings.json") return it->path();
  }
  return std::nullopt;
}

class NodeFaults {
 public:
  NodeFaults(fs::path file, draxo_node::NodeSettings base) : _file(std::move(file)), _base(std::move(base)) {}

  // Replaces the file at once (a channel never reads half of it).
  bool set(Fault fault) {
    draxo_node::NodeSettings s = _base;
    s.handshakeErrorCode = fault == Fault::helloRefused ? kHelloRefusal : 0;
    s.refuseOpensCode = fault == Fault::opensRefused ? kOpenRefusal : 0;
    const fs::path partial = _file.string() + ".partial";
    {
      std::ofstream out(partial, std::ios::trunc);
      out << draxo_node::nodeSettingsText(s);
      if (!out.good()) return false;
    }
    return std::rename(partial.c_str(), _file.c_str()) == 0;
  }

 private:
  fs::path _file;
  draxo_node::NodeSettings _base;
};

// What one pick in the world came to.
struct PickRun {
  std::string failure;  // why it could not run; empty when it ran
  std::optional<NopayPickResult> result;
  std::vector<std::string> progress;  // labels the picker told, in order
  std::vector<std::pair<std::string, json::Json>> events;  // what it logged, in order
  bool stopped = false;               // the won tunnel was stopped afterwards
};

class NopayPickLiveTest : public korvel::runner::bridge_testing::BridgeFixture {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) KORVEL_PEER_UNAVAILABLE("the world's namespaces need root");
    if (::access("/dev/net/tun", R_OK | W_OK) != 0) KORVEL_PEER_UNAVAILABLE("no /dev/net/tun");
    settings = world::worldSettingsFromEnvironment("kvpick");
    settings.outsideTunnels = false;
    auto made = world::World::create(settings);
    if (!made) KORVEL_PEER_UNAVAILABLE("the world cannot be made: " + made.error().message());
    w = std::move(*made);

    const std::optional<fs::path> file = nodeSettingsFile(settings);
    ASSERT_TRUE(file) << "the world's node has no settings file under " << settings.workFolder();
    auto base = draxo_node::readNodeSettings(file->string());
    ASSERT_TRUE(base) << base.error().message();
    faults = std::make_unique<NodeFaults>(*file, *base);

    // The trial's candidates: every one on the world's node, with its own port and fault.
    backend::NopaySettings nopay = w->backend().nopay().settings();
    ASSERT_FALSE(nopay.singles.empty());
    const backend::DraxoNodeEndpoint node = nopay.singles.front().endpoint;
    nopay.singles.clear();
    for (const CandidateCase& c : kCandidates) {
      backend::NopayNode n;
      n.cid = c.cid;
      n.label = c.label;
      n.country = "DE";
      n.countryName = "Germany";
      n.region = "eu";
      n.endpoint = node;
      if (c.port != 0) n.endpoint.port = c.port;
      nopay.singles.push_back(std::move(n));
    }
    nopay.entries.clear();
    nopay.pairAvailable = false;
    // The backend's default budgets: 45 s in all, 15 s for the singles.
    nopay.pick = json::Json{{"budget_s", 45}, {"single_budget_s", 15}, {"pair_budget_s", 25}};
    w->backend().nopay().configure(nopay);
    NodeFaults* switches = faults.get();
    w->backend().nopay().watchConnects([switches](const backend::NopayIssuedConnect& issued) {
      for (const CandidateCase& c : kCandidates) {
        if (c.cid == issued.exit.cid) switches->set(c.fault);
      }
    });
  }

  void TearDown() override {
    if (w) w->backend().nopay().watchConnects({});
    DestroyVpnBridge(bridge);
    if (!runnerRoot.empty()) {
      std::error_code ignored;
      fs::remove_all(runnerRoot, ignored);
    }
  }

  // The runner's bridge as korvel_vpn builds it on Linux (the `linux` IP helper of this
  // namespace, the simulated DNS settings and filter engine, the built core in the program's
  // vpn folder), its VPN and Draxo channels on the messenger the app side sends on. On the
  // namespace's thread, so its workers and the core's threads live in the namespace.
  std::string startRunner() {
    auto opened = rtnl::Connection::open();
    if (!opened.ok()) return "no route socket: " + opened.status.text;
    linuxIp = platform::win::makeLinuxIpHelperPort(std::move(opened.value));
    host.facet<platform::win::sim::SimDns>().followInterfaces(
        [this](platform::win::InterfaceLuid luid) { return linuxIp->luidToIndex(luid).ok(); });
    runnerRoot = fs::path("/tmp") / (settings.prefix + "-runner");
    std::error_code ec;
    fs::remove_all(runnerRoot, ec);
    fs::create_directories(runnerRoot / "vpn", ec);
    fs::copy_file(KORVEL_DRAXO_CORE_PATH, runnerRoot / "vpn" / korvel::runner::kDraxoCoreFileName, ec);
    if (ec) return "cannot lay out the runner's folder: " + ec.message();
    program = std::make_unique<korvel::runner::draxo_testing::ProgramAt>((runnerRoot / "korvel_vpn").string());

    DestroyVpnBridge(bridge);
    korvel::runner::BridgeContext c = context();
    c.ip = linuxIp.get();
    c.identity = program.get();
    c.modules = modules.get();
    c.ticks = nullptr;  // the core runs in real time
    c.workerSleep = {};
    files.addFolder((runnerRoot / "vpn").string());
    bridge = korvel::runner::InitVpnBridge(c);
    using toolkit::channels::MethodCall;
    using toolkit::channels::MethodChannel;
    using toolkit::channels::MethodResult;
    bridge->vpnChannel = std::make_unique<MethodChannel>(korvel::runner::kVpnChannelName, messenger);
    bridge->vpnChannel->setMethodCallHandler([this](MethodCall call, MethodResult result) {
      korvel::runner::HandleVpnMethodCall(*bridge, call, std::move(result));
    });
    bridge->draxoChannel = std::make_unique<MethodChannel>(korvel::runner::kDraxoChannelName, messenger);
    bridge->draxoChannel->setMethodCallHandler([this](MethodCall call, MethodResult result) {
      korvel::runner::HandleDraxoMethodCall(*bridge, call, std::move(result));
    });
    return {};
  }

  // Runs the loop until the future is ready or `limit` of real time passed, its virtual
  // clock following real time.
  template <class T>
  bool await(const async::Future<T>& f, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    auto last = std::chrono::steady_clock::now();
    while (!f.isReady() && std::chrono::steady_clock::now() < end) {
      executor.pumpIo(5ms);
      const auto now = std::chrono::steady_clock::now();
      executor.advance(std::chrono::duration_cast<time::Duration>(now - last));
      last = now;
    }
    return f.isReady();
  }

  // The route checks' sites: every category on the destination's HTTPS server, each path one
  // it answers with 200.
  NopayCheckTargets destinationTargets() const {
    const std::string site = "https://" + settings.destinationAddress + ":" + std::to_string(settings.httpsPort);
    NopayCheckTargets t;
    t.foreign = {site + "/", site + "/whoami", site + "/cdn-cgi/trace"};
    t.video = site + "/";
    t.social = site + "/whoami";
    t.messenger = site + "/cdn-cgi/trace";
    t.speed = site + "/";
    return t;
  }

  // One trial started on the backend and one pick of its candidates, all on this thread.
  PickRun pick() {
    PickRun run;
    if (std::string failed = startRunner(); !failed.empty()) {
      run.failure = failed;
      return run;
    }
    async::Executor::Scope scope(executor);
    auto storage = std::make_shared<plugins::FakeSecureStorage>(executor);
    async::ChangeNotifier revision;
    Preferences::setStorage(nullptr);
    DraxoIdentityStore::configure({.storage = storage});
    ApiEndpoint::setContext(testing::backendEndpointContext(executor, w->backend(), settings.backendAddress));
    NopayBoot::setContext({.secureStorage = storage,
                           .configuredDoorHosts = [] { return std::vector<std::string>(); },
                           .accountKey = [] { return std::string(); },
                           .accountRevision = &revision});
    const auto leave = [] {
      NopayBoot::setContext({});
      ApiEndpoint::setContext({});
      DraxoIdentityStore::configure({});
    };
    run.failure = pickWith(run);
    leave();
    return run;
  }

  std::string pickWith(PickRun& run) {
    // The composition root's transport, API client and recording form.
    auto clock = std::make_shared<NopayClock>(NopayClock::sourcesOf(executor.clock()));
    NopayBoot::install();
    std::shared_ptr<NopayDoorList> doors = NopayBoot::doorList();
    std::shared_ptr<NopayEndpoints> endpoints = NopayBoot::endpoints();
    async::Future<void> loading = doors->load();
    if (!await(loading, 20s) || loading.hasError()) return "the door list did not load";
    std::shared_ptr<NopayDoorPins> pins = doors->pins();
    std::shared_ptr<const NopayHttpClient> transport =
        NopayHttpClient::create([pins](const std::string& host) { return pins->pinFor(host); });
    auto race = std::make_shared<NopayApiRace>(transport, clock);
    auto credentials = std::make_shared<std::optional<NopayTrialCredentials>>();
    NopayApiWiring wiring;
    wiring.send = [transport](NopayHttpRequest request) { return transport->send(std::move(request)); };
    wiring.race = [race](std::vector<NopayBase> bases) { return race->run(std::move(bases)); };
    wiring.candidates = [endpoints] { return endpoints->candidates(); };
    wiring.clock = clock;
    wiring.credentials = [credentials] { return *credentials; };
    NopayApi api(std::move(wiring), NopayClientInfo::make("3.4.0+512", "unknown", "en", "Windows 11"));

    // A trial granted for the current offer.
    async::Future<std::shared_ptr<const NopayOffer>> offering = api.fetchOffer();
    if (!await(offering, 30s) || offering.hasError() || !offering.value() || !offering.value()->offerId) {
      return "no offer from the world's backend";
    }
    NopayStartRequest request;
    request.attemptId = "att-pick-live";
    request.offerId = *offering.value()->offerId;
    request.appVersion = "3.4.0+512";
    request.build = 512;
    request.installChannel = "unknown";
    request.lang = "en";
    request.osVersion = "Windows 11";
    async::Future<NopayStart> starting = api.start(request);
    if (!await(starting, 30s) || starting.hasError()) return "the backend granted no trial";
    const NopayStart start = starting.value();
    *credentials = NopayTrialCredentials{start.trialId, start.trialSecret};

    // The native side over the runner's Draxo channel, the checks, the probes, the picker.
    NopayPlatformParts platform = NopayPlatformParts::of(executor, messenger);
    NativeNopayTunnelStarter starter(*platform.native, *clock);
    std::ifstream ca(w->caFile());
    std::stringstream pem;
    pem << ca.rdbuf();
    toolkit::http::CurlAdapterSettings siteTransport;
    siteTransport.security = std::make_shared<toolkit::http::SecurityContext>(false);
    siteTransport.security->addTrustedCertificatesPem(pem.str());
    auto log = [&run](const std::string& event, const json::Json& props) { run.events.emplace_back(event, props); };
    NopayChecks checks(NopayChecksDeps{.log = log,
                                       .probe = std::make_shared<HttpNopayHeadProbe>(
                                           std::function<time::Duration()>(), siteTransport),
                                       .targets = destinationTargets()});
    NopayRouteChecksForPick pickChecks(checks);
    NopaySshBannerPickProbe probe(
        SshBannerProbeRunner(executor.clock(), {.lookUp = SshBannerProbeRunner::systemLookUp()}));
    NopayObservedPickApi<NopayApi> pickApi(api);
    NopayPicker picker({.api = &pickApi,
                        .checks = &pickChecks,
                        .clock = clock.get(),
                        .log = log,
                        .probe = &probe,
                        .tunnel = &starter});

    DraxoNopayKeyProvider keys;
    async::Future<NopayTestKey> keying = keys.current();
    if (!await(keying, 20s) || keying.hasError()) return "no test drive key";

    NopayPickInput input;
    input.start = start;
    input.key = keying.value();
    input.startedAt = clock->now();
    input.network = "ethernet";
    input.planner = [](NopayPickMeasurement) {
      NopayPickPlan plan;
      for (const CandidateCase& c : kCandidates) plan.cidOrder.push_back(c.cid);
      return async::makeReadyFuture(std::optional<NopayPickPlan>(plan));
    };
    input.onProgress = [&run](const NopayPickProgress& p) {
      if (p.label) run.progress.push_back(*p.label);
    };
    async::Future<NopayPickResult> picking = picker.run(input).future();
    if (!await(picking, 240s)) return "the pick did not end";
    if (picking.hasError()) return "the pick failed outside its result";
    run.result = picking.value();

    // The won route's tunnel goes again.
    async::Future<void> stopping = platform.native->stopTrial();
    run.stopped = await(stopping, 60s) && !stopping.hasError();
    executor.runUntilIdle();
    return {};
  }

  world::WorldSettings settings;
  std::unique_ptr<world::World> w;
  std::unique_ptr<NodeFaults> faults;
  std::unique_ptr<platform::win::IpHelperPort> linuxIp;
  std::unique_ptr<platform::win::ModulePort> modules = platform::win::makeLinuxModulePort();
  std::unique_ptr<korvel::runner::draxo_testing::ProgramAt> program;
  fs::path runnerRoot;
};

TEST_F(NopayPickLiveTest, ThePickerSkipsEachFailingCandidateAndConfirmsTheGoodOne) {
  PickRun run;
  const runtime::Error entered = w->network().client().runInside([&] { run = pick(); });
  ASSERT_FALSE(entered) << entered.message();
  ASSERT_EQ(run.failure, "");
  ASSERT_TRUE(run.result);
  const NopayPickResult& r = *run.result;

  // The banner probe found no SSH server on the first candidate's port: it was never tried.
  EXPECT_EQ(r.singlesOk, 3);
  const auto noBanner = std::find_if(run.events.begin(), run.events.end(), [](const auto& e) {
    return e.first == "nopay_probe_result" && e.second.value("candidate", "") == "No banner";
  });
  ASSERT_NE(noBanner, run.events.end()) << ::testing::PrintToString(run.events);
  EXPECT_FALSE(noBanner->second.value("ok", true));
  EXPECT_EQ(noBanner->second.value("err_code", ""), "refused");
  // Each of the others was tried once, in the plan's order, and only the last one won. The
  // node refused the tunnel's hello, which the core keeps retrying: the start is cut at the
  // single tunnel's time-out, so the other candidates still get their tries in the single
  // budget.
  std::vector<std::string> tried;
  for (const NopayAttemptRecord& a : r.attempts) tried.push_back(a.label + ": " + a.err.value_or("won"));
  EXPECT_EQ(tried, (std::vector<std::string>{"Tunnel refused: timeout", "Sites fail: checks_failed", "Good: won"}))
      << ::testing::PrintToString(run.events);
  const auto tunnelResult = std::find_if(run.events.begin(), run.events.end(), [](const auto& e) {
    return e.first == "nopay_connect_result" && e.second.value("err_stage", "") == "tunnel_start";
  });
  ASSERT_NE(tunnelResult, run.events.end()) << ::testing::PrintToString(run.events);
  EXPECT_EQ(tunnelResult->second.value("err_code", ""), "timeout");
  EXPECT_LT(tunnelResult->second.value("ms", std::int64_t{0}), 15000) << "within the first try's limit";
  EXPECT_LT(r.elapsed, std::chrono::seconds(15)) << "the whole pick within the single budget";
  EXPECT_EQ(r.decision, NopayPickDecision::single);
  EXPECT_EQ(r.mode, NopayMode::single);
  EXPECT_FALSE(r.failure) << r.failure->toString();
  ASSERT_TRUE(r.connect);
  ASSERT_TRUE(r.confirm);
  ASSERT_TRUE(r.tunnelMs);

  // The winning route's checks passed over HTTPS through the node: the destination, which
  // only the node reaches, saw the node's address.
  ASSERT_TRUE(r.checkRun);
  EXPECT_TRUE(r.checkRun->passesPickFor(NopayMode::single));
  for (const auto& [category, result] : r.checkRun->results) {
    EXPECT_TRUE(result.ok) << nopayCheckEventKey(category) << ": " << result.err.value_or("");
  }
  const std::vector<std::string> peers = w->webPeers();
  EXPECT_NE(std::find(peers.begin(), peers.end(), settings.providerDestinationAddress), peers.end())
      << ::testing::PrintToString(peers);
  EXPECT_TRUE(run.stopped);

  // The backend issued a profile for each tried candidate, in the same order, and holds the
  // good one as the trial's confirmed route.
  const std::optional<backend::NopayTrial> trial = w->backend().nopay().latestTrial();
  ASSERT_TRUE(trial);
  std::vector<std::string> connected;
  for (const backend::NopayIssuedConnect& c : trial->connectLog) connected.push_back(c.exit.cid);
  EXPECT_EQ(connected, (std::vector<std::string>{"c-tunnel", "c-sites", "c-good"}));
  ASSERT_TRUE(trial->route);
  EXPECT_EQ(trial->route->exit.cid, "c-good");
  EXPECT_EQ(trial->route->requestId, r.connect->requestId);
  EXPECT_EQ(trial->state, "active");
  EXPECT_TRUE(trial->connectedAt) << "the confirm started the trial's time";
}

}  // namespace
}  // namespace korvel::app
