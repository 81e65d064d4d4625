/*
 * Holds a machine's interfaces, routes and addresses in memory and answers IP helper calls from
 * them with Win32 codes. Test code changes the tables through SimIpHelper, while SimIpHelperPort
 * holds only a reference and works on the same tables under the same mutex. Where a call has a
 * scripted failure queued, the port returns it before any check or change. Route lookups hand the
 * stored table to chooseRoute with a callback that reads interface state. The mutex is not
 * recursive, so find, takeFailure and the methods ending in Locked expect it to be held and do not
 * take it.
 */
#include "platform/win/iphelper/sim_iphelper.h"

#include <algorithm>

#include "platform/win/errors/win32_error.h"
#include "platform/win/iphelper/route_choice.h"
#include "platform/win/registry/sim_registry.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win::sim {

namespace {

// The metric of the routes this code adds for an address's own subnet. On an interface of metric
// 25 such a route costs 256 + 25 = 281.
constexpr std::uint32_t kLocalRouteMetric = 256;

// What makes two rows the same route. Metric and protocol are left out, so a row that differs only
// in those is a duplicate when created and a match when deleted.
bool sameKey(const RouteRow& a, const RouteRow& b) {
  return a.luid == b.luid && a.destination == b.destination && a.nextHop == b.nextHop;
}

}  // namespace

SimIpHelper::SimIpHelper(SimHost& host) : _registry(host.facet<SimRegistry>()) {
  // Seeded with 0 so that the loopback gets net index 0. Other types have no entry yet and start
  // at 1 in addInterface.
  _nextNetIndex[InterfaceType::softwareLoopback] = 0;
  // Has to run before the lock below is taken, because addInterface locks the same mutex itself.
  _loopback = addInterface({.alias = kLoopbackAlias,
                            .description = "Software Loopback Interface 1",
                            .type = InterfaceType::softwareLoopback,
                            .mtu = UINT32_MAX,
                            .ipv4Metric = 75,
                            .ipv6Metric = 75});
  std::lock_guard lock(_mutex);
  for (const char* text : {"127.0.0.1", "::1"}) {
    const auto address = *netstack::IpAddress::parse(text);
    const std::uint8_t length = address.isV4() ? 8 : 128;
    // The literal index 1 is right only because the loopback is the first interface added and
    // _nextIndex starts at 1.
    _addresses.push_back({_loopback, 1, address, length, DadState::preferred});
    _routes.push_back({_loopback, 1, IpPrefix::networkOf(address, length), netstack::IpAddress::any(address.version()),
                       kLocalRouteMetric, RouteProtocol::local});
  }
}

// Builds the row under the lock, then writes the gateways to the registry after releasing it. The
// local copy outlives the locked block, so the GUID and LUID can still be read there without
// touching _interfaces.
InterfaceLuid SimIpHelper::addInterface(SimInterfaceConfig config) {
  Interface added;
  {
    std::lock_guard lock(_mutex);
    // try_emplace leaves an existing counter alone, so the first Ethernet interface gets net index
    // 1 and the second 2. Neither this counter nor _nextIndex goes back when an interface is
    // removed, so numbers are not reused.
    auto [it, fresh] = _nextNetIndex.try_emplace(config.type, 1);
    const std::uint32_t netIndex = it->second++;
    auto& row = added.row;
    row.luid = makeLuid(config.type, netIndex);
    row.index = _nextIndex++;
    // Index 2 gives 0x4B000002. The GUID depends only on the index, type and LUID, so it stays the
    // same for as long as the interface exists.
    row.guid.data1 = 0x4B000000u | row.index;
    row.guid.data2 = static_cast<std::uint16_t>(config.type);
    row.guid.data3 = 0x4000;
    // Writes the LUID's eight bytes with the highest first: i = 0 shifts by 56 and i = 7 by 0.
    for (std::size_t i = 0; i < 8; ++i) row.guid.data4[i] = static_cast<std::uint8_t>(row.luid >> (56 - 8 * i));
    row.alias = config.alias;
    row.description = config.description;
    row.type = config.type;
    row.operUp = config.up;
    row.mtu = config.mtu;
    // Each family gets its own copy of the MTU and metric, so a later setIpInterfaceEntry for one
    // family leaves the other as it was.
    added.v4 = {config.ipv4, config.ipv4Metric, true, config.mtu, 0};
    added.v6 = {config.ipv6, config.ipv6Metric, true, config.mtu, 0};
    // Only the DNS fields are moved out of config. The gateway fields must stay intact, as they
    // are read after this block.
    added.dnsServers = std::move(config.dnsServers);
    added.dnsSuffix = std::move(config.dnsSuffix);
    added.dnsSuffixList = std::move(config.dnsSuffixList);
    _interfaces.push_back(added);
  }
  // The registry is called with _mutex released, so this method never holds its own lock while
  // entering another facet. The interface is therefore visible to other threads slightly before
  // its gateway values are.
  const auto key = tcpipInterfaceKey(added.row.guid);
  if (!config.defaultGateway.empty()) {
    _registry.setMultiString(RegistryHive::localMachine, key, kDefaultGatewayValue, config.defaultGateway);
  }
  if (!config.dhcpDefaultGateway.empty()) {
    _registry.setString(RegistryHive::localMachine, key, kDhcpDefaultGatewayValue, config.dhcpDefaultGateway);
  }
  return added.row.luid;
}

// All three tables change under one lock, so no port call can see a route or address whose
// interface has just gone. An unknown LUID changes nothing.
void SimIpHelper::removeInterface(InterfaceLuid luid) {
  std::lock_guard lock(_mutex);
  std::erase_if(_interfaces, [luid](const Interface& i) { return i.row.luid == luid; });
  std::erase_if(_routes, [luid](const RouteRow& r) { return r.luid == luid; });
  std::erase_if(_addresses, [luid](const UnicastAddressRow& a) { return a.luid == luid; });
}

// Routes and addresses stay in their tables while the interface is down. bestRouteLocked passes
// over them, and they count again once it is up, with no need to create them anew.
void SimIpHelper::setOperUp(InterfaceLuid luid, bool up) {
  std::lock_guard lock(_mutex);
  if (auto* found = find(luid)) found->row.operUp = up;
}

// Unbinding only clears the flag: the family's metric, MTU, routes and addresses are kept and
// apply again after rebinding.
void SimIpHelper::setFamilyBound(InterfaceLuid luid, IpFamily family, bool bound) {
  std::lock_guard lock(_mutex);
  if (auto* found = find(luid)) found->settings(family).bound = bound;
}

void SimIpHelper::setDnsServers(InterfaceLuid luid, std::vector<netstack::IpAddress> servers) {
  std::lock_guard lock(_mutex);
  if (auto* found = find(luid)) found->dnsServers = std::move(servers);
}

void SimIpHelper::setDnsSuffixes(InterfaceLuid luid, std::string suffix, std::vector<std::string> list) {
  std::lock_guard lock(_mutex);
  if (auto* found = find(luid)) {
    found->dnsSuffix = std::move(suffix);
    found->dnsSuffixList = std::move(list);
  }
}

// Codes queue up per kind of call and are used in order. Queuing 5 once and then 8 twice for
// routeTable makes its next three reads fail with 5, 8 and 8, and the fourth succeed. A count of
// zero or less queues nothing.
void SimIpHelper::failNext(IpHelperCall call, std::uint32_t code, int times) {
  std::lock_guard lock(_mutex);
  for (int i = 0; i < times; ++i) _failures[call].push_back(code);
}

// The pointer leads into the _interfaces vector, so it is good only while the lock is held: adding
// or removing an interface may move the elements.
SimIpHelper::Interface* SimIpHelper::find(InterfaceLuid luid) {
  for (auto& i : _interfaces) {
    if (i.row.luid == luid) return &i;
  }
  return nullptr;
}

// Uses up one queued code per call. The optional keeps "nothing scripted" apart from a scripted
// code of 0, which would make the call report success without doing its work.
std::optional<std::uint32_t> SimIpHelper::takeFailure(IpHelperCall call) {
  auto it = _failures.find(call);
  if (it == _failures.end() || it->second.empty()) return std::nullopt;
  const auto code = it->second.front();
  it->second.pop_front();
  return code;
}

// The checks run from the row itself to the interface, the family binding and then duplicates, and
// the first that fails decides the code. A malformed row on a missing interface is thus
// invalidParameter, not fileNotFound.
std::uint32_t SimIpHelper::createRouteLocked(RouteRow route) {
  const auto& destination = route.destination;
  if (!destination.lengthValid() || !destination.hostBitsClear() ||
      route.nextHop.version() != destination.address.version()) {
    return code(Win32Error::invalidParameter);
  }
  auto* interface = find(route.luid);
  if (!interface) return code(Win32Error::fileNotFound);
  if (!interface->settings(familyOf(destination.address)).bound) return code(Win32Error::notFound);
  for (const auto& existing : _routes) {
    if (sameKey(existing, route)) return code(Win32Error::objectAlreadyExists);
  }
  // Whatever index the caller passed is replaced by the interface's own. bestInterface answers
  // straight from this field, so a wrong value here would name the wrong interface.
  route.index = interface->row.index;
  _routes.push_back(route);
  return 0;
}

// Returns a copy, so the caller can go on using the row after the lock is released and the mark's
// route has been replaced or deleted.
std::optional<RouteRow> SimIpHelper::markedRoute(std::uint32_t mark, IpFamily family) const {
  std::lock_guard lock(_mutex);
  const auto found = _markedRoutes.find({mark, family});
  if (found == _markedRoutes.end()) return std::nullopt;
  return found->second;
}

// The port over the facet: every call takes the facet's lock once.
class SimIpHelperPort final : public IpHelperPort {
 public:
  explicit SimIpHelperPort(SimIpHelper& sim) : _sim(sim) {}

  IpHelperResult<std::vector<InterfaceRow>> interfaceTable() override {
    std::lock_guard lock(_sim._mutex);
    // Taken under the lock, so two threads cannot use up the same scripted code. The table in a
    // failed result is empty.
    if (auto failed = _sim.takeFailure(IpHelperCall::interfaceTable)) return {*failed, {}};
    IpHelperResult<std::vector<InterfaceRow>> result;
    for (const auto& i : _sim._interfaces) result.value.push_back(i.row);
    return result;
  }

  IpHelperResult<InterfaceRow> interfaceEntry(InterfaceLuid luid) override {
    std::lock_guard lock(_sim._mutex);
    if (auto failed = _sim.takeFailure(IpHelperCall::interfaceEntry)) return {*failed, {}};
    const auto* found = _sim.find(luid);
    if (!found) return {code(Win32Error::notFound), {}};
    return {0, found->row};
  }

  IpHelperResult<IpInterfaceRow> ipInterfaceEntry(InterfaceLuid luid, IpFamily family) override {
    std::lock_guard lock(_sim._mutex);
    if (auto failed = _sim.takeFailure(IpHelperCall::ipInterfaceEntry)) return {*failed, {}};
    auto* found = _sim.find(luid);
    // A missing interface and an unbound family give the same code here, while setIpInterfaceEntry
    // tells them apart as fileNotFound and notFound.
    if (!found || !found->settings(family).bound) return {code(Win32Error::notFound), {}};
    const auto& s = found->settings(family);
    // The last field comes from the interface's operational state, so both families report the
    // same value for it.
    return {0, {luid, found->row.index, family, s.metric, s.automaticMetric, s.mtu, s.sitePrefixLength,
                found->row.operUp}};
  }

  std::uint32_t setIpInterfaceEntry(const IpInterfaceRow& row) override {
    std::lock_guard lock(_sim._mutex);
    if (auto failed = _sim.takeFailure(IpHelperCall::setIpInterfaceEntry)) return *failed;
    auto* found = _sim.find(row.luid);
    if (!found) return code(Win32Error::fileNotFound);
    auto& s = found->settings(row.family);
    if (!s.bound) return code(Win32Error::notFound);
    // An MTU of 0 means leave it as it is.
    if (row.mtu != 0) s.mtu = row.mtu;
    s.automaticMetric = row.useAutomaticMetric;
    // A metric sent along with the automatic flag is ignored and the stored one stays in force for
    // route choice. With 25 stored, a row of metric 1 leaves 25 when automatic and sets 1 when
    // not.
    if (!row.useAutomaticMetric) s.metric = row.metric;
    s.sitePrefixLength = row.sitePrefixLength;
    return 0;
  }

  IpHelperResult<InterfaceIndex> luidToIndex(InterfaceLuid luid) override {
    return convert([luid](const SimIpHelper::Interface& i) { return i.row.luid == luid; },
                   [](const SimIpHelper::Interface& i) { return i.row.index; });
  }
  IpHelperResult<InterfaceLuid> indexToLuid(InterfaceIndex index) override {
    // Interface indexes start at 1, so 0 is refused outright.
    return convert([index](const SimIpHelper::Interface& i) { return index != 0 && i.row.index == index; },
                   [](const SimIpHelper::Interface& i) { return i.row.luid; });
  }
  IpHelperResult<InterfaceLuid> aliasToLuid(std::string_view alias) override {
    // An empty alias finds nothing, even when an interface was added without one.
    return convert([alias](const SimIpHelper::Interface& i) { return !alias.empty() && i.row.alias == alias; },
                   [](const SimIpHelper::Interface& i) { return i.row.luid; });
  }
  IpHelperResult<std::string> luidToAlias(InterfaceLuid luid) override {
    return convert([luid](const SimIpHelper::Interface& i) { return i.row.luid == luid; },
                   [](const SimIpHelper::Interface& i) { return i.row.alias; });
  }
  IpHelperResult<InterfaceGuid> luidToGuid(InterfaceLuid luid) override {
    return convert([luid](const SimIpHelper::Interface& i) { return i.row.luid == luid; },
                   [](const SimIpHelper::Interface& i) { return i.row.guid; });
  }
  IpHelperResult<InterfaceLuid> guidToLuid(const InterfaceGuid& guid) override {
    return convert([&guid](const SimIpHelper::Interface& i) { return i.row.guid == guid; },
                   [](const SimIpHelper::Interface& i) { return i.row.luid; });
  }

  IpHelperResult<std::vector<RouteRow>> routeTable(IpFamily family) override {
    std::lock_guard lock(_sim._mutex);
    if (auto failed = _sim.takeFailure(IpHelperCall::routeTable)) return {*failed, {}};
    IpHelperResult<std::vector<RouteRow>> result;
    for (const auto& route : _sim._routes) {
      if (familyOf(route.destination.address) == family) result.value.push_back(route);
    }
    return result;
  }

  std::uint32_t createRoute(const RouteRow& route) override {
    std::lock_guard lock(_sim._mutex);
    if (auto failed = _sim.takeFailure(IpHelperCall::createRoute)) return *failed;
    // createUnicastAddress uses the same helper for its subnet route. As the script is read here
    // and not in the helper, adding an address does not use up a failure meant for createRoute.
    return _sim.createRouteLocked(route);
  }

  std::uint32_t deleteRoute(const RouteRow& route) override {
    std::lock_guard lock(_sim._mutex);
    if (auto failed = _sim.takeFailure(IpHelperCall::deleteRoute)) return *failed;
    if (!route.destination.lengthValid() || route.nextHop.version() != route.destination.address.version()) {
      return code(Win32Error::invalidParameter);
    }
    if (!_sim.find(route.luid)) return code(Win32Error::fileNotFound);
    // The metric given need not be the one the route was made with. At most one row goes, since
    // creation refuses a second with the same key.
    const auto erased = std::erase_if(_sim._routes, [&route](const RouteRow& r) { return sameKey(r, route); });
    return erased > 0 ? 0 : code(Win32Error::notFound);
  }

  // Marked routes live in a map of their own, so routeTable, bestRoute and bestInterface do not
  // see them. No failure can be scripted for this call.
  std::uint32_t createMarkedRoute(std::uint32_t mark, const RouteRow& route) override {
    std::lock_guard lock(_sim._mutex);
    if (!route.destination.lengthValid() || !route.destination.hostBitsClear() ||
        route.nextHop.version() != route.destination.address.version()) {
      return code(Win32Error::invalidParameter);
    }
    auto* interface = _sim.find(route.luid);
    if (!interface) return code(Win32Error::fileNotFound);
    RouteRow kept = route;
    kept.index = interface->row.index;
    // Assigning through the key replaces an earlier route, so a mark has at most one route per
    // family and a repeated call is not a duplicate.
    _sim._markedRoutes[{mark, familyOf(route.destination.address)}] = kept;
    return 0;
  }

  std::uint32_t deleteMarkedRoute(std::uint32_t mark, IpFamily family) override {
    std::lock_guard lock(_sim._mutex);
    return _sim._markedRoutes.erase({mark, family}) > 0 ? 0 : code(Win32Error::notFound);
  }

  IpHelperResult<BestRoute> bestRoute(const netstack::IpAddress& destination) override {
    std::lock_guard lock(_sim._mutex);
    if (auto failed = _sim.takeFailure(IpHelperCall::bestRoute)) return {*failed, {}};
    return bestRouteLocked(destination);
  }

  IpHelperResult<InterfaceIndex> bestInterface(const netstack::IpAddress& destination) override {
    std::lock_guard lock(_sim._mutex);
    if (auto failed = _sim.takeFailure(IpHelperCall::bestRoute)) return {*failed, {}};
    // Goes to the locked helper and not to bestRoute, which would lock the mutex a second time and
    // take a second scripted failure.
    const auto best = bestRouteLocked(destination);
    // On failure the index is 0, which no interface has.
    return {best.error, best.ok() ? best.value.route.index : 0};
  }

  IpHelperResult<std::vector<UnicastAddressRow>> unicastAddressTable(IpFamily family) override {
    std::lock_guard lock(_sim._mutex);
    if (auto failed = _sim.takeFailure(IpHelperCall::unicastAddressTable)) return {*failed, {}};
    IpHelperResult<std::vector<UnicastAddressRow>> result;
    for (const auto& address : _sim._addresses) {
      if (familyOf(address.address) == family) result.value.push_back(address);
    }
    return result;
  }

  std::uint32_t createUnicastAddress(const UnicastAddressRow& row) override {
    std::lock_guard lock(_sim._mutex);
    if (auto failed = _sim.takeFailure(IpHelperCall::createUnicastAddress)) return *failed;
    // The longest prefix is the address width in bits: 4 bytes give 32 and 16 bytes give 128. The
    // unspecified address cannot be assigned.
    if (row.onLinkPrefixLength > row.address.size() * 8 || row.address.isUnspecified()) {
      return code(Win32Error::invalidParameter);
    }
    auto* interface = _sim.find(row.luid);
    if (!interface) return code(Win32Error::fileNotFound);
    if (!interface->settings(familyOf(row.address)).bound) return code(Win32Error::notFound);
    for (const auto& existing : _sim._addresses) {
      if (existing.luid == row.luid && existing.address == row.address) return code(Win32Error::objectAlreadyExists);
    }
    // The caller's index and DAD state are overwritten. The address is preferred at once, with no
    // tentative period to wait for.
    UnicastAddressRow added = row;
    added.index = interface->row.index;
    added.dadState = DadState::preferred;
    _sim._addresses.push_back(added);
    // The subnet's on-link route, unless another address already brought it.
    (void)_sim.createRouteLocked({row.luid, 0, IpPrefix::networkOf(row.address, row.onLinkPrefixLength),
                                  netstack::IpAddress::any(row.address.version()), kLocalRouteMetric,
                                  RouteProtocol::local});
    return 0;
  }

  std::uint32_t deleteUnicastAddress(const UnicastAddressRow& row) override {
    std::lock_guard lock(_sim._mutex);
    if (auto failed = _sim.takeFailure(IpHelperCall::deleteUnicastAddress)) return *failed;
    if (!_sim.find(row.luid)) return code(Win32Error::fileNotFound);
    // Finds the row by interface and address only, so the prefix length passed in plays no part.
    const auto it = std::find_if(_sim._addresses.begin(), _sim._addresses.end(), [&row](const UnicastAddressRow& a) {
      return a.luid == row.luid && a.address == row.address;
    });
    if (it == _sim._addresses.end()) return code(Win32Error::notFound);
    // Worked out from the stored row, as the caller's length may differ, and before the erase,
    // which invalidates the iterator.
    const IpPrefix subnet = IpPrefix::networkOf(it->address, it->onLinkPrefixLength);
    _sim._addresses.erase(it);
    // Runs after the erase, so the address just removed does not count as a user of its own
    // subnet.
    const bool subnetStillUsed = std::any_of(_sim._addresses.begin(), _sim._addresses.end(), [&](const auto& a) {
      return a.luid == row.luid && IpPrefix::networkOf(a.address, a.onLinkPrefixLength) == subnet;
    });
    if (!subnetStillUsed) {
      // Takes only the on-link route of protocol local. A route to the same subnet through a
      // gateway, or one created with another protocol, stays.
      std::erase_if(_sim._routes, [&](const RouteRow& r) {
        return r.luid == row.luid && r.destination == subnet && r.onLink() && r.protocol == RouteProtocol::local;
      });
    }
    return 0;
  }

  // Without a family, every interface is listed with its addresses of both families. With one,
  // interfaces not bound to it are left out and the addresses are filtered.
  IpHelperResult<std::vector<AdapterEntry>> adapterAddresses(std::optional<IpFamily> family) override {
    std::lock_guard lock(_sim._mutex);
    if (auto failed = _sim.takeFailure(IpHelperCall::adapterAddresses)) return {*failed, {}};
    IpHelperResult<std::vector<AdapterEntry>> result;
    for (auto& i : _sim._interfaces) {
      if (family && !i.settings(*family).bound) continue;
      // The two empty lists are filled in below.
      AdapterEntry entry{i.row.luid, i.row.index, i.row.alias, i.row.description, i.row.type,
                         i.row.operUp, {}, {}, i.dnsSuffix, i.dnsSuffixList};
      for (const auto& a : _sim._addresses) {
        if (a.luid == i.row.luid && (!family || familyOf(a.address) == *family)) {
          entry.unicastAddresses.push_back({a.address, a.onLinkPrefixLength});
        }
      }
      // The servers are copied whole, whichever family was asked for.
      entry.dnsServers = i.dnsServers;
      result.value.push_back(std::move(entry));
    }
    return result;
  }

 private:
  // The shared body of the conversions: the first interface in creation order that matches gives
  // the answer, so of two with the same alias the older one is found. Pick returns a copy made
  // under the lock.
  template <class Match, class Pick>
  auto convert(Match match, Pick pick) -> IpHelperResult<decltype(pick(std::declval<const SimIpHelper::Interface&>()))> {
    std::lock_guard lock(_sim._mutex);
    if (auto failed = _sim.takeFailure(IpHelperCall::conversion)) return {*failed, {}};
    for (const auto& i : _sim._interfaces) {
      if (match(i)) return {0, pick(i)};
    }
    return {code(Win32Error::notFound), {}};
  }

  IpHelperResult<BestRoute> bestRouteLocked(const netstack::IpAddress& destination) {
    const auto family = familyOf(destination);
    const auto chosen = chooseRoute(_sim._routes, destination, [this, family](InterfaceLuid luid) {
      auto* i = _sim.find(luid);
      // A missing, down or unbound interface yields no metric, which makes chooseRoute pass over
      // its routes and fall back to the next best one.
      if (!i || !i->row.operUp || !i->settings(family).bound) return std::optional<std::uint32_t>{};
      return std::optional<std::uint32_t>{i->settings(family).metric};
    });
    if (!chosen) return {code(Win32Error::networkUnreachable), {}};
    // The source stays unspecified when the chosen interface has no address of the family.
    // Otherwise it is the interface's oldest such address, whether or not the next hop lies in its
    // subnet.
    BestRoute best{_sim._routes[*chosen], netstack::IpAddress::any(destination.version())};
    for (const auto& a : _sim._addresses) {
      if (a.luid == best.route.luid && familyOf(a.address) == family) {
        best.source = a.address;
        break;
      }
    }
    return {0, best};
  }

  SimIpHelper& _sim;
};

}  // namespace korvel::platform::win::sim

namespace korvel::platform::win {

// Each port refers to the host's one facet, so ports made for the same host share tables and
// scripted failures. The facet must outlive them.
std::unique_ptr<IpHelperPort> makeSimIpHelperPort(sim::SimHost& host) {
  return std::make_unique<sim::SimIpHelperPort>(host.facet<sim::SimIpHelper>());
}

}  // namespace korvel::platform::win
