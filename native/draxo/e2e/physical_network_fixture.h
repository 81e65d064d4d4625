#pragma once

// The fixture of the end-to-end tests that need the user's own network beside the tunnel:
// split destinations reached direct, the network's resolvers and the block page.
//
// Three namespaces. The test process enters one of its own, the machine: the core runs
// there, its physical interface is one end of a veth pair with the network's IPv4 default
// route, and its resolver configuration file (bind-mounted in the process's own mount
// namespace) names the network's resolver. The other end of the pair is the network
// ("lan"): its router address, its resolvers, and beyond it the internet of the test, where
// sshd with the test node, the node's resolver and the destinations live (on its loopback),
// so that the carriers' sockets, pinned to the physical interface, reach the node the way
// they reach a real one. The adapter then moves into the applications' namespace, where the
// kernel plays the applications with every route into the tunnel.
//
// So a destination sees the machine's physical address when a flow went direct, and the
// node's own address when it went through the tunnel.

#include "native/draxo/e2e/core_fixture.h"
#include "native/draxo/e2e/dns_test_server.h"
#include "native/draxo/e2e/udp_echo_server.h"

#include <map>

namespace korvel::core::e2e {

// The addresses of the network beside the tunnel. Every one is a setting.
struct NetworkAddresses {
  std::string physical = peerSetting("KORVEL_E2E_PHYSICAL_ADDRESS", "10.210.0.2");
  std::string router = peerSetting("KORVEL_E2E_ROUTER_ADDRESS", "10.210.0.1");
  // The resolver the machine's configuration names, and one only an override names.
  std::string localResolver = peerSetting("KORVEL_E2E_LOCAL_RESOLVER", "10.210.0.53");
  std::string overrideResolver = peerSetting("KORVEL_E2E_OVERRIDE_RESOLVER", "10.210.0.54");
  std::string searchSuffix = peerSetting("KORVEL_E2E_SEARCH_SUFFIX", "branch.example.net");
  // Beyond the network, on its loopback: a destination the plan sends through the tunnel
  // (also the node's own dial source for it) and one it sends direct. Neither is a private
  // address, so that only the plan decides.
  std::string tunnelled = peerSetting("KORVEL_E2E_TUNNELLED_ADDRESS", "203.0.113.10");
  std::string direct = peerSetting("KORVEL_E2E_DIRECT_ADDRESS", "198.51.100.20");
  std::string directNetwork = peerSetting("KORVEL_E2E_DIRECT_NETWORK", "198.51.100.0/24");
  std::string physicalLink = peerSetting("KORVEL_E2E_PHYSICAL_LINK", "kvphys0");
  // The tunnel's own resolver, as every profile names it.
  std::string tunnelResolver = "10.203.0.1";
};

class PhysicalNetworkTest : public CoreThroughTunTest {
 protected:
  // Hides the base suite's set-up: this binary's machine has a physical network.
  static void SetUpTestSuite() {
    if (prepared) return;
    prepared = true;
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
      whyNot = std::string("cannot enter namespaces of its own: ") + std::strerror(errno);
      return;
    }
    if (runtime::Error err = showNodeUser()) {
      whyNot = err.message();
      return;
    }
    if (runtime::Error err = makeNetwork()) {
      whyNot = err.message();
      return;
    }
    std::string error;
    if (!core.load(DRAXO_CORE_PATH, error)) whyNot = "cannot load the core: " + error;
  }

  static runtime::Error makeNetwork() {
    auto made = NetworkNamespace::create();
    if (!made) return made.error();
    lan = std::move(*made);
    const NetworkAddresses n;
    const Addresses a;
    const std::string lanLink = "kvlan0";
    for (const auto& argv : std::vector<std::vector<std::string>>{
             {"ip", "link", "set", "lo", "up"},
             {"ip", "link", "add", n.physicalLink, "type", "veth", "peer", "name", lanLink, "netns", lan->name()},
             {"ip", "addr", "add", n.physical + "/24", "dev", n.physicalLink},
             {"ip", "link", "set", n.physicalLink, "up"},
             {"ip", "route", "add", "default", "via", n.router, "dev", n.physicalLink}}) {
      if (runtime::Error err = run(argv)) return err;
    }
    if (runtime::Error err = lan->ipBatch({"link set lo up", "addr add " + n.router + "/24 dev " + lanLink,
                                           "addr add " + n.localResolver + "/32 dev " + lanLink,
                                           "addr add " + n.overrideResolver + "/32 dev " + lanLink,
                                           "link set " + lanLink + " up", "addr add " + a.node + "/32 dev lo",
                                           "addr add " + n.tunnelled + "/32 dev lo",
                                           "addr add " + n.direct + "/32 dev lo"})) {
      return err;
    }
    // The machine's resolver configuration, seen by this process alone.
    resolvConf = "/tmp/korvel-e2e-resolv-" + std::to_string(::getpid());
    {
      std::ofstream out(resolvConf, std::ios::trunc);
      out << "nameserver " << n.localResolver << "\nsearch " << n.searchSuffix << "\n";
    }
    const int bound = ::mount(resolvConf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr);
    const int error = errno;
    ::unlink(resolvConf.c_str());
    if (bound != 0) {
      return runtime::Error::make(runtime::ErrorKind::other, std::string("bind resolv.conf: ") + std::strerror(error));
    }
    return {};
  }

  // The node, its resolver, the network's resolvers and the destinations, all in the
  // network's namespace; `answers` are the local resolver's, `tunnelAnswers` the node's.
  void SetUp() override {
    if (!whyNot.empty()) KORVEL_PEER_UNAVAILABLE(whyNot);
    if (::access("/dev/net/tun", R_OK | W_OK) != 0) KORVEL_PEER_UNAVAILABLE("no /dev/net/tun");
    std::string reason;
    const auto entered = lan->runInside([&] {
      nodeResolver = std::make_unique<DnsTestServer>("127.0.0.1", 0, tunnelAnswers());
      localResolver = std::make_unique<DnsTestServer>(net.localResolver, 53, localAnswers());
      overrideResolver = std::make_unique<DnsTestServer>(net.overrideResolver, 53, overrideAnswers());
      NodeSettings settings;
      settings.resolver = "127.0.0.1:" + std::to_string(nodeResolver->port());
      peer = DraxoNodePeer::start(settings, reason);
      if (!peer) return;
      relay = std::make_unique<TcpServer>(addresses.node, peer->sshd().port());
      destination = std::make_unique<TcpServer>(net.tunnelled, 0);
      directDestination = std::make_unique<TcpServer>(net.direct, 0);
      website = std::make_unique<TcpServer>(net.tunnelled, std::string(kWebPage));
      udpEcho = std::make_unique<UdpEchoServer>(net.tunnelled);
    });
    if (entered) KORVEL_PEER_UNAVAILABLE(entered.message());
    if (!peer) KORVEL_PEER_UNAVAILABLE(reason);
    if (nodeResolver->port() == 0 || localResolver->port() == 0 || overrideResolver->port() == 0 ||
        relay->port() == 0 || destination->port() == 0 || directDestination->port() == 0 || website->port() == 0 ||
        udpEcho->port() == 0) {
      KORVEL_PEER_UNAVAILABLE("cannot listen in the network beside the machine");
    }
    auto made = NetworkNamespace::create();
    if (!made) KORVEL_PEER_UNAVAILABLE(made.error().message());
    applications = std::move(*made);
  }

  // What the node's resolver answers: the public names, and a wrong answer for the local
  // ones (a local name answered with it went through the tunnel).
  std::map<std::string, std::string> tunnelAnswers() const {
    return {{"www.public.example", net.tunnelled}, {"www.direct.example", net.direct}, {"printer.local", "192.0.2.66"}};
  }
  std::map<std::string, std::string> localAnswers() const {
    return {{"printer.local", "10.210.0.77"},
            {"nas." + net.searchSuffix, "10.210.0.78"},
            {"www.public.example", "192.0.2.67"}};
  }
  std::map<std::string, std::string> overrideAnswers() const {
    return {{"git.office.example", "10.210.0.79"}};
  }

  // An owned start of the node's profile with `features` as the start's document and the
  // plan in the envelope; the start reply.
  std::string startWith(const std::string& features, const split::Plan* plan = nullptr) {
    core.ClearDiagnostics();
    if (core.take(core.PrepareStart(id.c_str(), features.c_str(), 0)) != "OK") return "prepare failed";
    const std::string seed = readSeedBase64(peer->sshd().clientSeedFile());
    const std::string reply = core.take(core.StartPrepared(id.c_str(), planEnvelope(plan).c_str(), seed.c_str(),
                                                           root.trustRootsText().c_str(),
                                                           addresses.adapterName.c_str()));
    started = reply.rfind("OK carriers=", 0) == 0;
    if (started) {
      const std::string link = platform::wintun::linuxInterfaceName(addresses.adapterName);
      if (runtime::Error err = configureAdapter(link)) return "adapter: " + err.message();
    }
    return reply;
  }

  std::string planEnvelope(const split::Plan* plan) const {
    draxo::Profile profile =
        korvel::testing::draxo_signing::sampleProfile(time::SystemClock::instance().wallNow());
    profile.Endpoint.Host = addresses.node;
    profile.Endpoint.IPv6.clear();
    profile.Endpoint.Port = relay->port();
    profile.Endpoint.HostKey = peer->sshd().hostKey("ssh-ed25519").authorizedKeyText();
    profile.Credential.PublicKey = peer->sshd().clientSigner()->publicKey().authorizedKeyText();
    return korvel::testing::draxo_signing::signProfile(root, profile, plan).marshalJSON();
  }

  // An A query from the applications' namespace to the tunnel's resolver, over UDP or TCP.
  DnsReply askThroughTunnel(const std::string& name, bool tcp) const {
    auto fd = applications->socket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM);
    if (!fd) return {};
    DnsReply reply;
    if (tcp) {
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(53);
      ::inet_pton(AF_INET, net.tunnelResolver.c_str(), &to.sin_addr);
      timeval wait{10, 0};
      ::setsockopt(*fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
      if (::connect(*fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        reply = exchangeDns(*fd, true, net.tunnelResolver, 53, name);
      }
    } else {
      reply = exchangeDns(*fd, false, net.tunnelResolver, 53, name);
    }
    ::close(*fd);
    return reply;
  }

  static inline std::unique_ptr<NetworkNamespace> lan;  // lives as long as the process
  static inline std::string resolvConf;

  NetworkAddresses net;
  std::unique_ptr<DnsTestServer> nodeResolver;
  std::unique_ptr<DnsTestServer> localResolver;
  std::unique_ptr<DnsTestServer> overrideResolver;
  std::unique_ptr<TcpServer> directDestination;
  std::unique_ptr<UdpEchoServer> udpEcho;
};

}  // namespace korvel::core::e2e
