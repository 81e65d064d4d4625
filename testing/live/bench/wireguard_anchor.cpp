#include "testing/live/bench/wireguard_anchor.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "lib/text/trim.h"
#include "testing/live/live_support.h"
#include "testing/netns/command.h"

namespace korvel::testing::live {

namespace fs = std::filesystem;
using runtime::Error;
using runtime::ErrorKind;

namespace {

constexpr const char* kWireGuardGo = "/usr/bin/wireguard-go";
constexpr const char* kWg = "/usr/bin/wg";
constexpr const char* kClientAddress = "10.99.0.2";
constexpr const char* kServerAddress = "10.99.0.1";
constexpr const char* kSubnet = "10.99.0.0/24";
constexpr const char* kTable = "1977";
constexpr const char* kListenPort = "51820";

Error failure(const std::string& text) { return Error::make(ErrorKind::other, text); }

Error ran(const netns::NetworkNamespace& ns, const std::vector<std::string>& argv) {
  const netns::CommandResult r = ns.exec(argv);
  return r.ok() ? Error() : failure(netns::describe(argv, r));
}

// A private key in a file of mode 0600 and its public key.
runtime::Result<std::string> makeKey(const std::string& file) {
  const netns::CommandResult key = netns::runCommand({kWg, "genkey"});
  if (!key.ok()) return failure(netns::describe({kWg, "genkey"}, key));
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return failure("cannot make " + file);
  const bool written = ::write(fd, key.output.data(), key.output.size()) == static_cast<ssize_t>(key.output.size());
  ::close(fd);
  if (!written) return failure("cannot write " + file);
  const netns::CommandResult pub = netns::runCommand({kWg, "pubkey"}, key.output);
  if (!pub.ok()) return failure(netns::describe({kWg, "pubkey"}, pub));
  return std::string(text::trim(pub.output));
}

// wireguard-go in the foreground inside the namespace, once its interface exists.
runtime::Result<std::unique_ptr<SpawnedProgram>> startDevice(const netns::NetworkNamespace& ns, const std::string& device) {
  auto program = std::make_unique<SpawnedProgram>(
      std::vector<std::string>{ipTool(), "netns", "exec", ns.name(), kWireGuardGo, "-f", device},
      std::vector<std::string>{"PATH=/usr/bin:/bin", "LOG_LEVEL=error"});
  if (!program->started()) return failure("wireguard-go cannot start");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ns.ip({"link", "show", device}).ok()) {
    if (std::chrono::steady_clock::now() > end) {
      return failure("wireguard-go made no " + device + " in " + ns.name() + ": " + program->output());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return program;
}

}  // namespace

std::string WireGuardAnchor::unavailable() {
  if (::access(kWireGuardGo, X_OK) != 0) return "wireguard-go is not installed (Debian package wireguard-go)";
  if (::access(kWg, X_OK) != 0) return "wg is not installed (Debian package wireguard-tools)";
  if (::access("/dev/net/tun", R_OK | W_OK) != 0) return "no /dev/net/tun";
  return {};
}

runtime::Result<std::unique_ptr<WireGuardAnchor>> WireGuardAnchor::start(const world::World& world) {
  std::unique_ptr<WireGuardAnchor> anchor(new WireGuardAnchor());
  anchor->_world = &world;
  if (Error e = anchor->build(world)) return e;
  return anchor;
}

Error WireGuardAnchor::build(const world::World& world) {
  const world::WorldSettings& s = world.settings();
  const netns::NetworkNamespace& client = world.network().client();
  const netns::NetworkNamespace& provider = world.network().provider();
  const netns::NetworkNamespace& destination = world.network().destination();

  std::string folder = "/tmp/korvel-bench-wg-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return failure("cannot make a folder for the keys");
  _keyFolder = folder;
  auto clientKey = makeKey(folder + "/client.key");
  if (!clientKey) return clientKey.error();
  auto serverKey = makeKey(folder + "/server.key");
  if (!serverKey) return serverKey.error();

  auto server = startDevice(provider, _serverDevice);
  if (!server) return server.error();
  _server = std::move(*server);
  auto clientProgram = startDevice(client, _clientDevice);
  if (!clientProgram) return clientProgram.error();
  _client = std::move(*clientProgram);

  if (Error e = ran(provider, {kWg, "set", _serverDevice, "private-key", folder + "/server.key", "listen-port",
                               kListenPort, "peer", *clientKey, "allowed-ips", std::string(kClientAddress) + "/32"})) {
    return e;
  }
  if (Error e = provider.ipBatch({"addr add " + std::string(kServerAddress) + "/24 dev " + _serverDevice,
                                  "link set " + _serverDevice + " mtu 1420 up"})) {
    return e;
  }
  // Forwarding in from the WireGuard interface and back in from the destination's link only.
  if (Error e = provider.sysctl("net.ipv4.conf." + _serverDevice + ".forwarding", "1")) return e;
  if (Error e = provider.sysctl("net.ipv4.conf." + s.providerDestinationLink + ".forwarding", "1")) return e;
  if (Error e = destination.ipBatch({"route add " + std::string(kSubnet) + " via " + s.providerDestinationAddress})) {
    return e;
  }

  if (Error e = ran(client, {kWg, "set", _clientDevice, "private-key", folder + "/client.key", "peer", *serverKey,
                             "endpoint", s.gatewayAddress + ":" + kListenPort, "allowed-ips", "0.0.0.0/0"})) {
    return e;
  }
  if (Error e = client.ipBatch({"addr add " + std::string(kClientAddress) + "/24 dev " + _clientDevice,
                                "link set " + _clientDevice + " mtu 1420 up",
                                std::string("route add default dev ") + _clientDevice + " table " + kTable,
                                "rule add oif " + _clientDevice + " lookup " + kTable + " pref 90"})) {
    return e;
  }
  return {};
}

WireGuardAnchor::~WireGuardAnchor() {
  if (_world != nullptr) {
    _world->network().client().ip({"rule", "del", "oif", _clientDevice, "lookup", kTable});
    _world->network().destination().ip({"route", "del", kSubnet});
    _world->network().provider().sysctl("net.ipv4.conf." + _world->settings().providerDestinationLink + ".forwarding",
                                        "0");
  }
  _client.reset();
  _server.reset();
  if (!_keyFolder.empty()) {
    std::error_code ignored;
    fs::remove_all(_keyFolder, ignored);
  }
}

}  // namespace korvel::testing::live
