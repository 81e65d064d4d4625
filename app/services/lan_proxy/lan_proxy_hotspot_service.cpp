#include "app/services/lan_proxy/lan_proxy_hotspot_service.h"

#include <map>
#include <memory>

#include "app/services/lan_proxy/lan_address.h"
#include "app/services/lan_proxy/lan_proxy_connection.h"
#include "app/services/preferences/preferences.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/io/net/host_resolver.h"
#include "platform/toolkit/io/net/socket_exception.h"
#include "platform/toolkit/io/net/tcp_listener.h"

namespace korvel::app {

namespace {

constexpr const char* kTag = "LanProxy";

using toolkit::async::Future;
using toolkit::async::Task;
using toolkit::io::net::TcpListener;
using toolkit::io::net::TcpStream;

struct ServiceState {
  LanProxyEnvironment environment;
  std::unique_ptr<TcpListener> server;
  std::uint16_t boundPort = 8080;
  std::optional<std::string> lastLanAddress;
  std::unique_ptr<toolkit::io::net::HostResolver> resolver;
  struct Served {
    std::shared_ptr<detail::LanProxyConnection> connection;
    // The client's address (its text).
    std::string client;
    // Accept order, which settles ties between heads last heard at the same moment.
    std::uint64_t accepted = 0;
  };
  std::uint64_t accepts = 0;
  std::map<detail::LanProxyConnection*, Served> connections;
  // Connections served per client address.
  std::map<std::string, std::size_t> perClient;
  // A refusal for the caps, and a head closed to make room, are each logged once until a
  // client is taken again without either.
  bool capLogged = false;
  bool evictLogged = false;
};

// Created on first use, never freed: the proxy lives as long as the process.
ServiceState& state() {
  static ServiceState* s = new ServiceState;
  return *s;
}

toolkit::async::Executor& executorOf(const LanProxyEnvironment& environment) {
  if (environment.executor != nullptr) return *environment.executor;
  auto* current = toolkit::async::Executor::current();
  if (current == nullptr) throw toolkit::async::StateError("LanProxyHotspotService needs an executor");
  return *current;
}

// Where one more connection of a client stands against the caps.
struct Room {
  // The client's own limits let it in.
  bool clientFits = false;
  // The proxy as a whole has a place for it without closing anyone.
  bool proxyFits = false;
  // The unfinished head that has waited longest for a byte of its client; null when no
  // connection is still reading its head.
  detail::LanProxyConnection* stalest = nullptr;
};

Room roomFor(const ServiceState& s, const std::string& peer) {
  const LanProxyEnvironment& limits = s.environment;
  std::size_t heads = 0;
  std::size_t headsOfPeer = 0;
  Room room;
  const ServiceState::Served* stalest = nullptr;
  for (const auto& [raw, served] : s.connections) {
    if (!raw->readingHead()) continue;
    ++heads;
    if (served.client == peer) ++headsOfPeer;
    const auto heard = raw->lastHeard();
    if (stalest == nullptr || heard < stalest->connection->lastHeard() ||
        (heard == stalest->connection->lastHeard() && served.accepted < stalest->accepted)) {
      stalest = &served;
    }
  }
  if (stalest != nullptr) room.stalest = stalest->connection.get();
  const auto it = s.perClient.find(peer);
  const std::size_t ofPeer = it == s.perClient.end() ? 0 : it->second;
  room.clientFits = ofPeer < limits.maxConnectionsPerClient && headsOfPeer < limits.maxHeadsPerClient;
  room.proxyFits = s.connections.size() < limits.maxConnections && heads < limits.maxHeads;
  return room;
}

// Whether one more connection of `peer` is served; closes a stalled head to make room for
// it when the proxy is full.
bool admit(ServiceState& s, const std::string& peer) {
  const Room room = roomFor(s, peer);
  if (room.clientFits && !room.proxyFits && room.stalest != nullptr) {
    if (!s.evictLogged) {
      log::debug(kTag, "closed the longest-waiting unfinished request head of " + s.connections.at(room.stalest).client +
                           " to make room for " + peer + " (" + std::to_string(s.connections.size()) + " served)");
    }
    s.evictLogged = true;
    // The clean-up forgets it (forgetConnection).
    room.stalest->close();
    return true;
  }
  if (!room.clientFits || !room.proxyFits) {
    if (!s.capLogged) {
      log::debug(kTag, "refused a client past the connection limits: " + peer + " (" +
                           std::to_string(s.connections.size()) + " served)");
    }
    s.capLogged = true;
    return false;
  }
  s.capLogged = false;
  s.evictLogged = false;
  return true;
}

void forgetConnection(detail::LanProxyConnection* connection, const std::string& peer) {
  ServiceState& s = state();
  if (s.connections.erase(connection) == 0) return;
  auto it = s.perClient.find(peer);
  if (it != s.perClient.end() && --it->second == 0) s.perClient.erase(it);
}

void handleClient(toolkit::async::Executor& executor, std::shared_ptr<TcpStream> client) {
  ServiceState& s = state();
  const auto peer = client->peerAddress().address;
  if (!s.environment.acceptClient(peer)) {
    log::debug(kTag, "refused a client outside the local network: " + peer.toString());
    client->close();
    return;
  }
  const std::string who = peer.toString();
  if (!admit(s, who)) {
    client->close();
    return;
  }
  if (!s.resolver) s.resolver = std::make_unique<toolkit::io::net::HostResolver>();
  detail::LanProxyConnection::Settings settings;
  settings.executor = &executor;
  settings.resolver = s.resolver.get();
  settings.destinations = s.environment.destinations;
  settings.ownAddresses = s.environment.ownAddresses;
  settings.headTimeout = s.environment.headTimeout;
  settings.connectTimeout = s.environment.connectTimeout;
  settings.drainBound = s.environment.drainBound;
  settings.onClosed = [who](detail::LanProxyConnection* connection) { forgetConnection(connection, who); };
  auto connection = detail::LanProxyConnection::serve(std::move(client), std::move(settings));
  s.connections.emplace(connection.get(), ServiceState::Served{connection, who, ++s.accepts});
  ++s.perClient[who];
}

std::unique_ptr<TcpListener> listen(toolkit::async::Executor& executor, const LanProxyEnvironment& environment) {
  try {
    return TcpListener::bind(executor, {environment.listenAddress, environment.preferredPort});
  } catch (const toolkit::io::net::SocketException&) {
    // The usual port is taken (another proxy, an earlier instance): let the system choose.
    return TcpListener::bind(executor, {environment.listenAddress, 0});
  }
}

Task<bool> startTask() {
  ServiceState& s = state();
  TcpListener* started = nullptr;
  try {
    co_await LanProxyHotspotService::detectLanIp();
    if (s.server) co_return true;
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    if (s.server) co_return true;
    toolkit::async::Executor& executor = executorOf(s.environment);
    auto listener = listen(executor, s.environment);
    toolkit::async::Executor* loop = &executor;
    // Errors of the listening socket are passed over: it keeps listening.
    listener->start([loop](std::shared_ptr<TcpStream> client) { handleClient(*loop, std::move(client)); },
                    [](std::error_code) {});
    s.boundPort = listener->localAddress().port;
    started = listener.get();
    s.server = std::move(listener);
    Future<bool> enabled = prefs->setBool(LanProxyHotspotService::kEnabledKey, true);
    Future<bool> port = prefs->setInt(LanProxyHotspotService::kPortKey, s.boundPort);
    co_await enabled;
    co_await port;
    co_return true;
  } catch (...) {
    log::debug(kTag, "LanProxyHotspotService.start error: " + toolkit::async::describe(std::current_exception()));
  }
  // A start that failed leaves nothing listening.
  if (started != nullptr && s.server.get() == started) s.server.reset();
  co_return false;
}

Task<> stopTask() {
  ServiceState& s = state();
  if (auto server = std::move(s.server)) server->close();
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_await prefs->setBool(LanProxyHotspotService::kEnabledKey, false);
  } catch (...) {
    // The switch is off whether or not the preference could be written.
  }
}

}  // namespace

Future<std::optional<std::string>> LanProxyHotspotService::detectLanIp() {
  ServiceState& s = state();
  std::optional<std::string> found;
  try {
    found = pickLanAddress(s.environment.listInterfaces());
  } catch (...) {
    log::debug(kTag, "listing the network interfaces failed: " + toolkit::async::describe(std::current_exception()));
  }
  if (found) s.lastLanAddress = found;
  toolkit::async::Completer<std::optional<std::string>> done(executorOf(s.environment));
  done.complete(s.lastLanAddress);
  return done.future();
}

std::optional<std::string> LanProxyHotspotService::proxyAddress() {
  const ServiceState& s = state();
  if (!s.lastLanAddress) return std::nullopt;
  return *s.lastLanAddress + ":" + std::to_string(s.boundPort);
}

Future<bool> LanProxyHotspotService::start() { return startTask(); }

Future<void> LanProxyHotspotService::stop() { return stopTask(); }

bool LanProxyHotspotService::isRunning() { return state().server != nullptr; }

std::uint16_t LanProxyHotspotService::boundPort() { return state().boundPort; }

std::size_t LanProxyHotspotService::connectionCount() { return state().connections.size(); }

std::size_t LanProxyHotspotService::headCount() {
  std::size_t heads = 0;
  for (const auto& [raw, served] : state().connections) heads += raw->readingHead() ? 1 : 0;
  return heads;
}

LanProxyEnvironment& LanProxyHotspotService::environment() { return state().environment; }

void LanProxyHotspotService::reset(LanProxyEnvironment environment) {
  ServiceState& s = state();
  s.server.reset();
  auto connections = std::move(s.connections);
  s.connections.clear();
  s.perClient.clear();
  s.capLogged = false;
  s.evictLogged = false;
  for (auto& [raw, served] : connections) served.connection->close();
  connections.clear();
  // Waits for lookups in flight; no connection uses the resolver any more.
  s.resolver.reset();
  s.boundPort = 8080;
  s.lastLanAddress.reset();
  s.environment = std::move(environment);
}

}  // namespace korvel::app
