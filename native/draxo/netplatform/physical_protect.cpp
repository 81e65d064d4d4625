/*
 * Picks the interface that holds the physical default route and answers the rest from that pick.
 * bindPhysical() marks a socket and binds it there, the DNS getters read that adapter's settings,
 * and routeLeavesPhysical() compares a destination's route with it. Two one-second memos stand in
 * front: physicalIndex() refills through loadIndex(), and localDNS() through loadLocal(), which
 * itself asks physicalIndex(). _lastIndex outlives the memo, so a gap in the routing table does
 * not lose the interface.
 */
#include "native/draxo/netplatform/physical_protect.h"

#include "lib/log/log.h"
#include "lib/netif/physical_route.h"
#include "native/draxo/physnet/resolvers.h"
#include "native/draxo/physnet/system_suffixes.h"
#include "native/draxo/winpolicy/physical_interface.h"

namespace korvel::core::netplatform {

namespace {

constexpr std::string_view kTag = "DraxoPhysical";

bool isTunnelType(std::uint32_t type) { return netif::isTunnelType(static_cast<netif::InterfaceType>(type)); }

}  // namespace

// The body runs after the members are built, which the memo and the atomics need. The clock is
// held by reference and must outlive this object.
physicalProtect::physicalProtect(std::shared_ptr<NetPlatform> platform, const time::Clock& clock,
                                 std::uint64_t adapterLUID)
    : _platform(std::move(platform)), _clock(clock), _adapterLUID(adapterLUID) {
  physicalIndex();
}

// True means no error, which includes the case where no physical interface is known and the socket
// stays unbound.
bool physicalProtect::Protect(int fd) { return !bindPhysical(fd); }

runtime::Error physicalProtect::bindPhysical(int fd) {
  // The mark lets the socket through the runner's filters (the reconnect hold, the DNS
  // limit) whichever interface it leaves by; a process without the right to mark sockets
  // runs where no such filters can be in force either, so a failure only goes to the log.
  if (auto error = _platform->markProgramSocket(fd)) {
    log::debug(kTag, "marking a socket as the program's failed: " + error.message());
  }
  const auto choice = physicalIndex();
  if (!choice.ok) return {};
  auto error = _platform->bindToInterface(fd, choice.index);
  if (error) {
    log::warning(kTag, "binding a socket to interface " + std::to_string(choice.index) + " failed: " + error.message());
    return error.wrap("draxo: bind to the physical interface");
  }
  return {};
}

bool physicalProtect::LocalNetworkUp() { return physicalIndex().ok; }

std::string physicalProtect::LocalDNSServers() { return localDNS().servers; }

std::string physicalProtect::LocalDNSSuffixes() { return localDNS().suffixes; }

physIndex physicalProtect::physicalIndex() {
  const auto now = _clock.now();
  return _index.Get(now, CacheFor, [this] { return loadIndex(); });
}

physIndex physicalProtect::loadIndex() {
  const auto routes = defaultRoutes();
  const auto found = winpolicy::PhysicalInterface(routes, _adapterLUID.load());
  // Index 0 cannot be a valid choice here, because _lastIndex uses 0 for "none found yet".
  if (found && *found != 0) {
    _lastIndex.store(*found);
    return {*found, true};
  }
  // The last physical interface stays in use while the table shows none.
  if (const auto last = _lastIndex.load(); last != 0) return {last, true};
  // Reached only while no interface has been found since construction.
  return {};
}

std::vector<winpolicy::Route> physicalProtect::defaultRoutes() {
  std::vector<winpolicy::Route> out;
  auto rows = _platform->ipv4Routes();
  // An unreadable table looks like an empty one to loadIndex(), which then falls back to the last
  // interface.
  if (!rows) return out;
  for (const auto& row : *rows) {
    if (row.prefixLength != 0) continue;
    auto facts = _platform->interfaceFacts(row.interfaceIndex);
    if (!facts) continue;
    // An interface of unknown type stays in the list, with IsTunnel false.
    if (facts->type && *facts->type == ifTypeLoopback) continue;
    out.push_back({.InterfaceLUID = row.interfaceLuid,
                   .InterfaceIndex = row.interfaceIndex,
                   .PrefixLength = 0,
                   .RouteMetric = row.metric,
                   .IfaceMetric = facts->metric,
                   .Connected = facts->connected,
                   .HasGateway = row.nextHop.isV4() && !row.nextHop.isUnspecified(),
                   .IsTunnel = facts->type && isTunnelType(*facts->type)});
  }
  return out;
}

AdapterDNS physicalProtect::adapterDNS(std::uint32_t index, std::uint64_t adapterLUID) {
  auto adapters = _platform->adapters();
  if (!adapters) return {};
  for (const auto& adapter : *adapters) {
    if (adapter.index != index) continue;
    // A LUID of 0 means no tunnel adapter is set, so it excludes nothing.
    if (adapterLUID != 0 && adapter.luid == adapterLUID) continue;
    AdapterDNS out;
    out.servers = physnet::Resolvers(adapter.dnsServers);
    if (!adapter.dnsSuffix.empty()) out.suffixes.push_back(adapter.dnsSuffix);
    for (const auto& suffix : adapter.searchList) {
      if (!suffix.empty()) out.suffixes.push_back(suffix);
    }
    return out;
  }
  return {};
}

// loadLocal() runs inside this memo's Get and enters the interface memo from there. Code under
// loadIndex() must therefore not call localDNS(), or the lock order would be reversed.
physnet::LocalDNS physicalProtect::localDNS() {
  const auto now = _clock.now();
  return _local.Get(now, CacheFor, [this] { return loadLocal(); });
}

physnet::LocalDNS physicalProtect::loadLocal() {
  const auto choice = physicalIndex();
  if (!choice.ok) return {};
  const auto adapter = adapterDNS(choice.index, _adapterLUID.load());
  const auto system = physnet::SystemSuffixes([this](std::string_view path, std::string_view name) {
    return _platform->registryString(path, name);
  });
  return physnet::Compose(adapter.servers, adapter.suffixes, system);
}

bool physicalProtect::routeLeavesPhysical(const netstack::IpAddress& address) {
  const auto best = _platform->bestInterface(address);
  if (!best || *best == 0) return false;
  const auto choice = physicalIndex();
  // The chosen interface is accepted without a facts query. If the choice is 2 and the route
  // leaves by 5, the facts of 5 decide.
  if (choice.ok && choice.index == *best) return true;
  const auto facts = _platform->interfaceFacts(*best);
  if (!facts) return false;
  const auto adapter = _adapterLUID.load();
  // An interface whose type is unknown counts as one with a network of its own.
  const auto type = facts->type ? static_cast<netif::InterfaceType>(*facts->type) : netif::InterfaceType::other;
  // Without the test for 0, an interface reporting LUID 0 would pass for the tunnel while no
  // adapter is set.
  return netif::carriesOwnNetwork(type, facts->connected, adapter != 0 && facts->luid == adapter);
}

}  // namespace korvel::core::netplatform
