/*
 * Builds a complete test network on one machine: provider and destination namespaces, a node
 * behind TCP relays, a backend, probe peers, optional tunnel servers and the destination's web,
 * DNS and echo servers. World::build does this in a fixed order, because later parts ask earlier
 * ones for addresses, keys and certificates. Afterwards the node can be stopped and started and
 * its ports opened or closed while the backend runs; _nodeMutex guards that state, since saved
 * port plans come in through a callback from the backend. Teardown stops the backend before the
 * node and the node before the network.
 */
#include "testing/world/world.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <map>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

#include "lib/text/ascii_case.h"
#include "native/draxo/e2e/dns_test_server.h"
#include "native/draxo/e2e/relay_servers.h"
#include "native/draxo/e2e/udp_echo_server.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/core/json_input.h"
#include "testing/backend/core/test_ca.h"
#include "testing/backend/draxo_enrollment_backend.h"
#include "testing/backend/draxo_feature_routes.h"
#include "testing/backend/free_vpn_backend.h"
#include "testing/backend/nopay/nopay_backend.h"
#include "testing/backend/service_api/catalogue_routes.h"
#include "testing/backend/service_api/server_settings_routes.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/services_routes.h"
#include "testing/backend/service_api/speed_check_routes.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/speed_point/probe_target.h"
#include "testing/speed_point/speed_point_server.h"
#include "testing/world/destination_web.h"
#include "testing/world/world_blocking.h"

namespace korvel::testing::world {

namespace fs = std::filesystem;
using runtime::Error;
using runtime::ErrorKind;

namespace {

Error failure(const std::string& text) { return Error::make(ErrorKind::other, text); }

// A new file with its final mode from the first byte.
Error writeNewFile(const std::string& path, const std::string& text, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return failure("cannot make " + path + ": " + std::strerror(errno));
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written ? Error() : failure("cannot write " + path);
}

// The test node as the world runs it: DNS-service flows go to the destination's resolver.
// It runs with its broker, where the carriers of a protocol 2 session meet (a grant with "v2"
// races protocol 2); protocol 1's carrier resume stays off, as the world has always run it.
draxo_node::NodeSettings nodeSettings(const WorldSettings& s) {
  draxo_node::NodeSettings node;
  node.resolver = s.destinationAddress + ":" + std::to_string(s.dnsPort);
  std::erase(node.features, std::string("carrier-resume-v1"));
  return node;
}

}  // namespace

// A failed build returns its error and lets the half-made World go, so the destructor has to cope
// with members that are still null.
runtime::Result<std::unique_ptr<World>> World::create(const WorldSettings& settings) {
  std::unique_ptr<World> world(new World());
  world->_settings = settings;
  if (Error error = world->build()) return error;
  return world;
}

// Each step returns at the first error and leaves the cleaning up to the destructor. The order
// matters: the backend needs the node's host key, and the probe peers, the OpenVPN server and the
// destination's HTTPS server need certificates from the backend.
Error World::build() {
  const WorldSettings& s = _settings;
  auto network = WorldNetwork::create(s);
  if (!network) return network.error();
  _network = std::move(*network);

  _workFolder = s.workFolder();
  std::error_code ec;
  // Leftovers of an earlier run with the same folder must go: writeNewFile opens with O_EXCL and
  // would fail on a certificate file that is already there.
  fs::remove_all(_workFolder, ec);
  fs::create_directories(_workFolder, ec);
  if (ec) return failure("cannot make " + _workFolder + ": " + ec.message());
  fs::permissions(_workFolder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec, ec);

  // The node: sshd on the provider's loopback, reached on the node's address through a relay,
  // seeing the private account list the enrolments add node users to.
  std::string whyNot;
  const draxo_node::NodeSettings node = nodeSettings(s);
  // The harnesses make their folders under TMPDIR: inside the work folder, what a killed
  // world leaves of them goes with the next world's sweep of that folder. The process makes
  // no other thread meanwhile (the servers start after the node).
  const std::string nodeFolder = _workFolder + "/node";
  fs::create_directories(nodeFolder, ec);
  const char* tmp = std::getenv("TMPDIR");
  const std::optional<std::string> savedTmp = tmp != nullptr ? std::optional<std::string>(tmp) : std::nullopt;
  ::setenv("TMPDIR", nodeFolder.c_str(), 1);
  // The outcome is looked at only after TMPDIR is restored, so a failed start does not leave the
  // process with the changed variable. The returned error tells of the namespace; whyNot is handed
  // to both steps inside, and the node is tried only when the accounts are in place.
  const Error entered = _network->provider().runInside([&] {
    _accounts = NodeAccounts::enterOnThisThread(whyNot);
    sshd::SshdOptions options;
    options.allowTcpForwarding = s.nodeAllowsForwarding;
    if (!s.nodeLogLevel.empty()) options.logLevel = s.nodeLogLevel;
    if (_accounts) _node = draxo_node::DraxoNodePeer::start(node, whyNot, options, true);
  });
  if (savedTmp) {
    ::setenv("TMPDIR", savedTmp->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  if (entered) return entered;
  if (!_node) return failure("the node's sshd cannot start: " + whyNot);
  // The accounts learn the key file before the backend exists, because the backend's authorizer
  // calls add on them for the devices it enrols.
  _accounts->setAuthorizedKeysFile(_node->sshd().directory() + "/authorized_keys");
  if (Error started = startNode()) return started;

  // The backend, on an address of its own in the provider, so the node reaches it too.
  backend::BackendSettings backendSettings;
  backendSettings.bindAddress = s.backendAddress;
  backendSettings.port = s.backendPort;
  backendSettings.outputDir = _workFolder + "/backend";
  // The authorizer keeps this bare pointer, so _accounts must outlive the backend. The
  // destructor's body resets the backend and leaves _accounts to the member clean-up after it.
  NodeAccounts* accounts = _accounts.get();
  backendSettings.draxoNodeAuthorizer = [accounts](const backend::DraxoEnrolledDevice& device) {
    return accounts->add(device);
  };
  if (!s.blockedHosts.empty()) {
    // The block service needs fixtures of the world's own: the account's list and the
    // configurations gain it.
    const std::string fixtures = _workFolder + "/fixtures";
    // The present fixtures folder is an input here, so this call comes before fixturesDir is
    // pointed at the new one, and both come before the BackendServer takes the settings.
    // startProbePeers later reads the package list from whichever folder was chosen.
    if (Error e = writeBlockFixtures(backendSettings.fixturesDir, fixtures)) return e;
    backendSettings.fixturesDir = fixtures;
    backendSettings.testAccountClientId = kWorldBlockAccount;
  }
  _backend = std::make_unique<backend::BackendServer>(backendSettings);
  std::string backendFailure;
  // An exception from start is caught inside the callback and carried out as text, so it does not
  // pass through runInside. Two failures are then told apart: not getting into the namespace, and
  // the backend not starting.
  if (Error entered = _network->provider().runInside([&] {
        try {
          _backend->start();
        } catch (const std::exception& e) {
          backendFailure = e.what();
        }
      })) {
    return entered;
  }
  if (!backendFailure.empty()) return failure("the backend cannot start: " + backendFailure);
  // The paid service, every free city and every test-drive candidate lead to the one node;
  // each authorises its devices there through the authorizer above.
  const backend::DraxoNodeEndpoint nodeEndpoint{
      .host = s.nodeAddress, .port = s.nodePort, .hostKey = _node->sshd().hostKey("ssh-ed25519").authorizedKeyText()};
  _backend->draxoEnrollment().setNode(nodeEndpoint);
  _backend->freeVpn().setNode(nodeEndpoint);
  _backend->nopay().setNode(nodeEndpoint);
  if (s.nopayFlow != "A") {
    backend::NopaySettings nopay = _backend->nopay().settings();
    nopay.flow = s.nopayFlow;
    _backend->nopay().configure(nopay);
  }
  if (!s.freeSavedConfiguration) _backend->freeVpn().setSavedConfiguration(std::nullopt);
  // The grant routes take decimal ids only, as the app asks with them. Without features the
  // service's grant offers none, so the tunnel runs protocol 1 alone.
  if (s.draxoService.empty() || s.draxoService.front() == '0' ||
      s.draxoService.find_first_not_of("0123456789") != std::string::npos) {
    // An empty id, "0", "07" and "4x" are all refused here, while "7" and "70" pass.
    return failure("the Draxo service " + s.draxoService + " is no decimal id");
  }
  if (s.draxoFeatures.empty()) {
    // Every Draxo service of the account then runs protocol 1, so a move between them keeps it.
    std::vector<std::string> draxoServices{s.draxoService};
    {
      backend::ServiceApiState& state = _backend->serviceApi().state();
      // The lock is held for this block only: the ids are copied out under it, and the grants are
      // set after it is released.
      auto lock = backend::lockState(state);
      for (const json::Json& service : state.services(lock)) {
        if (service.is_object() && service.value("protocol_id", json::Json()) == "korvel-draxo") {
          const json::Json id = service.value("id", json::Json());
          // An id may be a string or a number in the JSON; a string is taken bare, because dump
          // would put quotes round it.
          draxoServices.push_back(id.is_string() ? id.get<std::string>() : id.dump());
        }
      }
    }
    for (const std::string& id : draxoServices) {
      _backend->draxoFeatures().setGrant(id, {.features = {}, .canary = false});
    }
  } else {
    _backend->draxoFeatures().setGrant(s.draxoService, {.features = s.draxoFeatures});
  }
  if (!s.blockedHosts.empty()) {
    _backend->draxoEnrollment().setRouting(kWorldBlockService, worldBlockPlan(s.blockedHosts));
  }
  // The callback holds this World, and takePortPlan touches the relays and the node, so the
  // backend has to be stopped before they go.
  _backend->serviceApi().module<backend::ServerSettingsRoutes>().onPortPlanSaved(
      [this](const std::string& serviceId, const std::vector<int>& ports) { takePortPlan(serviceId, ports); });
  if (Error e = startProbePeers()) return e;
  if (Error e = startOutsideTunnels()) return e;

  // The destination's servers; HTTPS with a certificate of the backend's authority.
  const backend::KeyPair certificate =
      _backend->issueCertificate({.dnsNames = {s.destinationName}, .ipAddresses = {s.destinationAddress}});
  const TlsFiles tls{_workFolder + "/destination-cert.pem", _workFolder + "/destination-key.pem"};
  if (Error e = writeNewFile(tls.certificateFile, certificate.certificatePem, 0644)) return e;
  if (Error e = writeNewFile(tls.privateKeyFile, certificate.privateKeyPem, 0600)) return e;
  _destinationPin = backend::spkiPin(certificate.certificatePem);
  Error served;
  if (Error entered = _network->destination().runInside([&] {
        auto http = DestinationWeb::start(s.destinationAddress, s.httpPort, {}, s.traceCountry);
        auto https = DestinationWeb::start(s.destinationAddress, s.httpsPort, tls, s.traceCountry);
        if (!http || !https) {
          served = http ? https.error() : http.error();
          return;
        }
        _http = std::move(*http);
        _https = std::move(*https);
        // Names are stored in lower case and all lead to the destination's address, so a name that
        // appears in two of the lists does no harm: emplace keeps the first entry, which is equal.
        std::map<std::string, std::string> names{{text::asciiLower(s.destinationName), s.destinationAddress}};
        for (const std::string& name : s.publicProbeNames) names.emplace(text::asciiLower(name), s.destinationAddress);
        for (const std::string& name : s.blockedHosts) names.emplace(text::asciiLower(name), s.destinationAddress);
        _dns = std::make_unique<core::e2e::DnsTestServer>(s.destinationAddress, s.dnsPort, std::move(names));
        _udpEcho = std::make_unique<core::e2e::UdpEchoServer>(s.destinationAddress);
      })) {
    return entered;
  }
  if (served) return served;
  // A failed listen shows as port 0 on these two servers rather than as an error, hence the checks
  // after the callback.
  if (_dns->port() == 0) {
    return failure("the destination's resolver cannot listen on port " + std::to_string(s.dnsPort));
  }
  if (_udpEcho->port() == 0) return failure("the destination's UDP echo cannot listen");
  return {};
}

// Missing programs are no error: the reason is noted and the world goes on without the tunnels. A
// server that does not start although its programs are there, or a service with no entry for its
// configuration, fails the whole build.
Error World::startOutsideTunnels() {
  const WorldSettings& s = _settings;
  if (!s.outsideTunnels) {
    _outsideTunnelsMissing = "the world was made without them";
    _v2rayMissing = _outsideTunnelsMissing;
    return {};
  }
  // WireGuard and OpenVPN come as a pair: if either cannot run, neither is started and v2ray is
  // left out too. With both missing, only WireGuard's reason is given.
  const std::string missing = !wireGuardUnavailable().empty() ? wireGuardUnavailable() : ProviderOpenVpn::unavailable();
  if (!missing.empty()) {
    _outsideTunnelsMissing = missing;
    _v2rayMissing = missing;
    return {};
  }
  auto peer = ProviderWireGuard::start(*_network, s);
  if (!peer) return failure("the provider's WireGuard peer cannot start: " + peer.error().message());
  _wireGuard = std::move(*peer);
  backend::BackendServer* server = _backend.get();
  const ProviderOpenVpn::Authority authority{
      .issue = [server](const backend::CertificateRequest& request) { return server->issueCertificate(request); },
      .certificatePem = _backend->caCertificatePem()};
  auto openVpn = ProviderOpenVpn::start(*_network, s, _workFolder + "/openvpn", authority);
  if (!openVpn) return failure("the provider's OpenVPN server cannot start: " + openVpn.error().message());
  _openVpn = std::move(*openVpn);

  auto& services = _backend->serviceApi().module<backend::ServicesRoutes>();
  if (!services.setArtefacts(s.wireGuardService, "wireguard", json::Json{{"peer1_conf", _wireGuard->clientConfig()}})) {
    return failure(s.wireGuardService + " has no WireGuard entry to serve the world's configuration in");
  }
  if (!services.setArtefacts(s.openVpnService, "openvpn", json::Json{{"client_ovpn", _openVpn->clientProfile()}})) {
    return failure(s.openVpnService + " has no OpenVPN entry to serve the world's profile in");
  }

  // From here only v2ray is at stake. Its absence leaves the two tunnels running and is noted in
  // _v2rayMissing alone.
  _v2rayMissing = ProviderV2ray::unavailable();
  if (!_v2rayMissing.empty()) return {};
  auto v2ray = ProviderV2ray::start(*_network, s, _workFolder + "/v2ray");
  if (!v2ray) return failure("the provider's v2ray server cannot start: " + v2ray.error().message());
  _v2ray = std::move(*v2ray);
  if (!services.setArtefacts(s.v2rayService, "v2ray", json::Json{{"client_url_txt", _v2ray->clientLink()}})) {
    return failure(s.v2rayService + " has no V2Ray entry to serve the world's link in");
  }
  return {};
}

Error World::startProbePeers() {
  const WorldSettings& s = _settings;
  std::string whyNot;
  if (Error entered = _network->provider().runInside([&] {
        try {
          _probeTarget = std::make_unique<speed_point::ProbeTarget>(speed_point::ProbeTarget::Settings{
              .bindAddress = s.backendAddress,
              .port = s.probePort,
              .certificate = _backend->issueCertificate({.ipAddresses = {s.backendAddress}})});
          _speedPoint = std::make_unique<speed_point::SpeedPointServer>(
              speed_point::SpeedPointServer::Settings{.bindAddress = s.backendAddress, .port = s.speedPointPort});
        } catch (const std::exception& e) {
          whyNot = e.what();
        }
      })) {
    return entered;
  }
  if (!whyNot.empty()) return failure("the probe target or the speed point cannot start: " + whyNot);
  backend::SpeedCheckRoutes::setSpeedPoint(_backend->serviceApi().state(), _speedPoint->url(),
                                           _speedPoint->certificatePem());

  // Every package's "probe_url" on the probe target, one path each, the n-th package n
  // steps further away than the first.
  json::Json catalogue = backend::readJsonFile(fs::path(_backend->settings().fixturesDir) / "packages_full_list.json");
  // Without a "data" member the list is empty, and that empty list is what the backend is then
  // given. The changes below go into this copy, not into the fixture file.
  json::Json countries = catalogue.is_object() && catalogue.contains("data") ? catalogue["data"] : json::Json::array();
  std::map<std::string, std::chrono::milliseconds> delays;
  int n = 0;
  for (json::Json& country : countries) {
    if (!country.is_object() || !country.contains("packages") || !country["packages"].is_array()) continue;
    for (json::Json& package : country["packages"]) {
      if (!package.is_object() || !package.contains("id")) continue;
      const std::string id = package["id"].is_string() ? package["id"].get<std::string>() : package["id"].dump();
      const std::string path = "/probe/" + id;
      package["probe_url"] = "https://" + s.backendAddress + ":" + std::to_string(_probeTarget->port()) + path;
      // n runs on across countries and counts only packages that got a URL. With a step of 40 ms
      // the first three get delays of 0, 40 and 80 ms.
      delays[path] = std::chrono::milliseconds(n++ * s.probeDelayStepMs);
    }
  }
  _probeTarget->setPathDelays(std::move(delays));
  _backend->serviceApi().module<backend::CatalogueRoutes>().setCatalogue(std::move(countries));
  return {};
}

// After a failed build some members are null, and resetting those does nothing; only _backend
// needs a check, since stop is called through it.
World::~World() {
  _openVpn.reset();
  _wireGuard.reset();
  _udpEcho.reset();
  _dns.reset();
  _https.reset();
  _http.reset();
  _speedPoint.reset();
  _probeTarget.reset();
  // Stopped while the relays, the node and the accounts still exist, because the backend's
  // callbacks reach into them.
  if (_backend) _backend->stop();
  _backend.reset();
  _relay.reset();
  _extraRelays.clear();
  _node.reset();
  _network.reset();
  std::error_code ignored;
  // The path is empty when the network itself could not be made, and then there is nothing to
  // remove.
  if (!_workFolder.empty()) fs::remove_all(_workFolder, ignored);
}

// Takes the relays down first, so no new connection comes through them while killAll runs. The
// saved port plans and _ownPortClosed stay as they are, so startNode works from the same set of
// ports.
void World::stopNode() {
  std::lock_guard lock(_nodeMutex);
  _running = false;
  _relay.reset();
  _extraRelays.clear();
  if (_node) _node->sshd().killAll();
}

bool World::nodeRunning() const {
  std::lock_guard lock(_nodeMutex);
  return _running;
}

// Does nothing when the node already runs. _running turns true only after the own port is open or
// known to be closed on purpose, so after a failure the call can be repeated.
Error World::startNode() {
  std::lock_guard lock(_nodeMutex);
  if (_running) return {};
  if (!_ownPortClosed) {
    if (Error failed = listenOnOwnPort()) return failed;
  }
  listenOnExtraPorts();
  _running = true;
  return {};
}

// The caller holds _nodeMutex. The relay is made inside the provider namespace, listens on the
// node's address and leads to sshd's port.
Error World::listenOnOwnPort() {
  const std::uint16_t sshdPort = _node->sshd().port();
  if (Error entered = _network->provider().runInside([&] {
        _relay = std::make_unique<core::e2e::TcpServer>(_settings.nodeAddress, sshdPort, _settings.nodePort);
      })) {
    return entered;
  }
  if (_relay->port() == 0) {
    // Dropped so that a non-null _relay means the port is open; openNodePort relies on that.
    _relay.reset();
    return failure("the node cannot listen on " + _settings.nodeAddress + ":" + std::to_string(_settings.nodePort));
  }
  return {};
}

// Closes the node's own port only: the extra ports stay open, and the own port stays closed over a
// stopNode and startNode until openNodePort is called.
void World::closeNodePort() {
  std::lock_guard lock(_nodeMutex);
  _ownPortClosed = true;
  _relay.reset();
}

Error World::openNodePort() {
  std::lock_guard lock(_nodeMutex);
  _ownPortClosed = false;
  // On a stopped node clearing the flag is enough, since the next startNode opens the port; a
  // relay that is already there is left alone.
  if (!_running || _relay) return {};
  return listenOnOwnPort();
}

// The new list replaces the service's former one, and an empty list takes its ports away. On a
// stopped node the plan is only kept, for startNode to apply.
void World::takePortPlan(const std::string& serviceId, const std::vector<int>& ports) {
  std::lock_guard lock(_nodeMutex);
  _planPorts[serviceId] = ports;
  if (_running) listenOnExtraPorts();
}

// Brings the open extra ports in line with all plans together; the caller holds _nodeMutex. A port
// that two services list stays open until neither lists it.
void World::listenOnExtraPorts() {
  std::set<std::uint16_t> wanted;
  for (const auto& [service, ports] : _planPorts) {
    for (int port : ports) {
      // With a node port of 22, plans of {22, 443} and {443, 70000} leave just 443: 22 belongs to
      // the node's own relay, 70000 is out of range and the set drops the repeat.
      if (port > 0 && port <= 65535 && port != _settings.nodePort) wanted.insert(static_cast<std::uint16_t>(port));
    }
  }
  std::erase_if(_extraRelays, [&wanted](const auto& relay) { return !wanted.contains(relay.first); });
  const std::uint16_t sshdPort = _node->sshd().port();
  for (std::uint16_t port : wanted) {
    // A relay that already listens is kept rather than remade. A port that failed earlier is not
    // in the map, so each call tries it again.
    if (_extraRelays.contains(port)) continue;
    std::unique_ptr<core::e2e::TcpServer> relay;
    const Error entered = _network->provider().runInside(
        [&] { relay = std::make_unique<core::e2e::TcpServer>(_settings.nodeAddress, sshdPort, port); });
    // A port the node cannot take stays closed: the client's connect there fails as it would.
    if (!entered && relay && relay->port() != 0) _extraRelays.emplace(port, std::move(relay));
  }
}

// Lists the ports that really listen, which can be fewer than the plans ask for, and none while
// the node is stopped.
std::vector<std::uint16_t> World::nodeExtraPorts() const {
  std::lock_guard lock(_nodeMutex);
  std::vector<std::uint16_t> ports;
  for (const auto& [port, relay] : _extraRelays) ports.push_back(port);
  return ports;
}

std::string World::backendAddress() const { return _settings.backendAddress + ":" + std::to_string(_backend->port()); }

std::string World::caFile() const { return _backend->caCertificatePath(); }

std::string World::nodeLoginUser() const { return _node->sshd().user(); }

std::string World::nodeLoginKeyFile() const { return _node->sshd().clientKeyFile(); }

std::uint16_t World::udpEchoPort() const { return _udpEcho->port(); }

std::vector<std::string> World::webPeers() const {
  std::vector<std::string> peers = _http->peers();
  const std::vector<std::string> secure = _https->peers();
  peers.insert(peers.end(), secure.begin(), secure.end());
  return peers;
}

std::size_t World::udpSenders() const { return _udpEcho->senders(); }

std::vector<std::string> World::dnsAsked() const { return _dns->asked(); }

// Gives one key=value pair per line. It needs a finished world, as it reads the probe target, the
// speed point and the echo server without a check; the lines of a tunnel server are there only
// when that server was started.
std::string World::describe() const {
  const WorldSettings& s = _settings;
  std::ostringstream out;
  out << "backend=" << backendAddress() << "\n"
      << "ca=" << caFile() << "\n"
      << "test_email=" << _backend->settings().testAccountEmail << "\n"
      << "test_password=" << _backend->settings().testAccountPassword << "\n"
      << "client_namespace=" << s.clientNamespace() << "\n"
      << "provider_namespace=" << s.providerNamespace() << "\n"
      << "destination_namespace=" << s.destinationNamespace() << "\n"
      << "client_link=" << s.clientLink << "\n"
      << "client_address=" << s.clientAddress << "\n"
      << "gateway=" << s.gatewayAddress << "\n"
      << "node=" << s.nodeAddress << ":" << s.nodePort << "\n"
      << "destination_address=" << s.destinationAddress << "\n"
      << "destination_name=" << s.destinationName << "\n"
      << "http_port=" << s.httpPort << "\n"
      << "https_port=" << s.httpsPort << "\n"
      << "udp_echo_port=" << udpEchoPort() << "\n"
      << "dns_port=" << s.dnsPort << "\n"
      << "tunnel_dns=" << s.tunnelDns << "\n"
      << "resolver_file=" << _network->resolverFile() << "\n"
      << "probe_target=" << s.backendAddress << ":" << _probeTarget->port() << "\n"
      << "speed_point=" << _speedPoint->url() << "\n"
      << "speed_point_port=" << _speedPoint->port() << "\n";
  if (_wireGuard) {
    out << "wireguard_service=" << s.wireGuardService << "\n"
        << "wireguard_endpoint=" << s.nodeAddress << ":" << s.wireGuardPort << "\n";
  }
  if (_openVpn) {
    out << "openvpn_service=" << s.openVpnService << "\n"
        << "openvpn_server=" << s.openVpnAddress << ":" << s.openVpnPort << "\n";
  }
  if (_v2ray) {
    out << "v2ray_service=" << s.v2rayService << "\n"
        << "v2ray_server=" << s.openVpnAddress << ":" << s.v2rayPort << "\n";
  }
  if (!_outsideTunnelsMissing.empty()) out << "outside_tunnels_missing=" << _outsideTunnelsMissing << "\n";
  if (!s.blockedHosts.empty()) {
    out << "block_service=" << kWorldBlockService << "\n" << "blocked_hosts=";
    for (std::size_t i = 0; i < s.blockedHosts.size(); ++i) out << (i == 0 ? "" : ",") << s.blockedHosts[i];
    out << "\n";
  }
  return out.str();
}

}  // namespace korvel::testing::world
