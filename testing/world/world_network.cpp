#include "testing/world/world_network.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include "lib/text/number_text.h"
#include "testing/netns/command.h"

namespace korvel::testing::world {

namespace fs = std::filesystem;
using runtime::Error;
using runtime::ErrorKind;

namespace {

// The metric of the client's default route through its uplink.
constexpr int kUplinkMetric = 25;

Error failure(const std::string& text) { return Error::make(ErrorKind::other, text); }

Error run(const std::vector<std::string>& argv) {
  const auto result = netns::runCommand(argv);
  return result.ok() ? Error() : failure(netns::describe(argv, result));
}

bool namespaceExists(const std::string& name) { return fs::exists("/run/netns/" + name); }

// Ends the processes of a namespace: SIGTERM, up to two seconds to go, then SIGKILL.
void endProcessesIn(const std::string& name) {
  std::vector<int> pids = WorldNetwork::processesIn(name);
  if (pids.empty()) return;
  for (int pid : pids) ::kill(pid, SIGTERM);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!pids.empty() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pids = WorldNetwork::processesIn(name);
  }
  for (int pid : pids) ::kill(pid, SIGKILL);
}

std::string lockPathOf(const WorldSettings& settings) { return "/run/" + settings.prefix + "-world.lock"; }

std::string resolverFileOf(const WorldSettings& settings) {
  return "/etc/netns/" + settings.clientNamespace() + "/resolv.conf";
}

void removeResolverFile(const std::string& file) {
  std::error_code ignored;
  fs::remove(file, ignored);
  fs::remove(fs::path(file).parent_path(), ignored);  // only when nothing else is in it
}

}  // namespace

std::vector<int> WorldNetwork::processesIn(const std::string& namespaceName) {
  std::vector<int> pids;
  if (!namespaceExists(namespaceName)) return pids;
  const auto listed = netns::runCommand({"ip", "netns", "pids", namespaceName});
  std::istringstream lines(listed.output);
  std::string word;
  while (lines >> word) {
    const auto pid = text::wholeNumber(word);
    if (pid && *pid > 1 && static_cast<pid_t>(*pid) != ::getpid()) pids.push_back(static_cast<int>(*pid));
  }
  std::sort(pids.begin(), pids.end());
  return pids;
}

void WorldNetwork::sweep(const WorldSettings& settings) {
  for (const std::string& name :
       {settings.clientNamespace(), settings.providerNamespace(), settings.destinationNamespace()}) {
    if (!namespaceExists(name)) continue;
    endProcessesIn(name);
    netns::runCommand({"ip", "netns", "del", name});
  }
  removeResolverFile(resolverFileOf(settings));
}

runtime::Result<std::unique_ptr<WorldNetwork>> WorldNetwork::create(const WorldSettings& settings) {
  std::unique_ptr<WorldNetwork> network(new WorldNetwork());
  network->_settings = settings;
  const std::string lockPath = lockPathOf(settings);
  network->_lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (network->_lock < 0) return failure("cannot open " + lockPath + ": " + std::strerror(errno));
  if (::flock(network->_lock, LOCK_EX | LOCK_NB) != 0) {
    ::close(network->_lock);
    network->_lock = -1;  // the running world's lock file stays
    return failure("another world of the prefix \"" + settings.prefix + "\" runs (" + lockPath + " is locked)");
  }
  sweep(settings);
  if (Error error = network->build(settings)) return error;
  return network;
}

Error WorldNetwork::build(const WorldSettings& s) {
  const std::string length = "/" + std::to_string(s.linkPrefixLength);
  auto adopt = [](const std::string& name, std::unique_ptr<netns::NetworkNamespace>& into) -> Error {
    if (Error error = run({"ip", "netns", "add", name})) return error;
    into = std::make_unique<netns::NetworkNamespace>(netns::NetworkNamespace::PrivateTag{}, name);
    return {};
  };
  if (Error e = adopt(s.clientNamespace(), _client)) return e;
  if (Error e = adopt(s.providerNamespace(), _provider)) return e;
  if (Error e = adopt(s.destinationNamespace(), _destination)) return e;

  // Both ends of each pair are made inside the namespaces: the root namespace never holds one.
  if (Error e = run({"ip", "-n", s.clientNamespace(), "link", "add", s.clientLink, "type", "veth", "peer", "name",
                     s.providerClientLink, "netns", s.providerNamespace()})) {
    return e;
  }
  if (Error e = run({"ip", "-n", s.providerNamespace(), "link", "add", s.providerDestinationLink, "type", "veth",
                     "peer", "name", s.destinationLink, "netns", s.destinationNamespace()})) {
    return e;
  }
  // The uplink's default route weighs what Windows gives a wired adapter's (route 0 plus the
  // automatic interface metric 25): a tunnel adapter's own default route of metric 1 takes
  // the traffic, as on Windows, while the more specific routes of the tunnels still win.
  if (Error e = _client->ipBatch({"link set lo up", "addr add " + s.clientAddress + length + " dev " + s.clientLink,
                                  "link set " + s.clientLink + " up",
                                  "route add default via " + s.gatewayAddress + " dev " + s.clientLink + " metric " +
                                      std::to_string(kUplinkMetric)})) {
    return e;
  }
  if (Error e = _provider->ipBatch(
          {"link set lo up", "addr add " + s.backendAddress + "/32 dev lo", "addr add " + s.nodeAddress + "/32 dev lo",
           "addr add " + s.openVpnAddress + "/32 dev lo",
           "addr add " + s.gatewayAddress + length + " dev " + s.providerClientLink,
           "link set " + s.providerClientLink + " up",
           "addr add " + s.providerDestinationAddress + length + " dev " + s.providerDestinationLink,
           "link set " + s.providerDestinationLink + " up"})) {
    return e;
  }
  if (Error e = _destination->ipBatch({"link set lo up",
                                       "addr add " + s.destinationAddress + length + " dev " + s.destinationLink,
                                       "link set " + s.destinationLink + " up"})) {
    return e;
  }
  // A new namespace forwards nothing already; written anyway, since the world's one promise
  // is that only the node reaches the destination.
  if (Error e = _provider->sysctl("net.ipv4.ip_forward", "0")) return e;
  if (Error e = _provider->sysctl("net.ipv6.conf.all.forwarding", "0")) return e;

  // The links' IPv6 link-local addresses settle (duplicate address detection) before the
  // world is handed out, so what a client sees of its network later is what it keeps.
  const auto settleBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (const auto* ns : {_client.get(), _provider.get(), _destination.get()}) {
    while (!ns->ip({"-6", "addr", "show", "tentative"}).output.empty() &&
           std::chrono::steady_clock::now() < settleBy) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  _resolverFile = resolverFileOf(s);
  std::error_code error;
  _madeNetnsFolder = !fs::exists(fs::path(_resolverFile).parent_path().parent_path());
  fs::create_directories(fs::path(_resolverFile).parent_path(), error);
  if (error) return failure("cannot make " + fs::path(_resolverFile).parent_path().string() + ": " + error.message());
  const std::string text = "nameserver " + s.tunnelDns + "\n";
  const int fd = ::open(_resolverFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    const std::string why = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return failure("cannot write " + _resolverFile + ": " + why);
  }
  ::close(fd);
  return {};
}

WorldNetwork::~WorldNetwork() {
  for (const auto* ns : {_client.get(), _provider.get(), _destination.get()}) {
    if (ns != nullptr) endProcessesIn(ns->name());
  }
  _destination.reset();
  _provider.reset();
  _client.reset();
  if (!_resolverFile.empty()) removeResolverFile(_resolverFile);
  std::error_code ignored;
  if (_madeNetnsFolder) fs::remove(fs::path(_resolverFile).parent_path().parent_path(), ignored);  // when empty
  if (_lock >= 0) {
    // Unlinked while still held: a world that opened it before then finds it locked and
    // refuses; one that comes later makes a new one.
    ::unlink(lockPathOf(_settings).c_str());
    ::close(_lock);
  }
}

}  // namespace korvel::testing::world
