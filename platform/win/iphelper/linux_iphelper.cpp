#include "platform/win/iphelper/linux_iphelper.h"

#include <algorithm>
#include <map>
#include <mutex>

#include <linux/if_addr.h>
#include <linux/rtnetlink.h>

#include "lib/rtnl/connection.h"
#include "lib/rtnl/link_type.h"
#include "platform/win/errors/win32_error.h"

namespace korvel::platform::win {

namespace {

// The priority of the rule that sends a socket mark to its own table.
constexpr std::uint32_t kMarkRulePriority = 19286;

InterfaceGuid guidOfLink(const rtnl::Link& link) {
  InterfaceGuid guid;
  guid.data1 = static_cast<std::uint32_t>(link.index);
  guid.data2 = static_cast<std::uint16_t>(rtnl::interfaceTypeOf(link));
  guid.data3 = 0x4C4E;
  guid.data4 = {'r', 't', 'n', 'l', 0, 0, 0, 0};
  return guid;
}

InterfaceRow rowOfLink(const rtnl::Link& link) {
  return {luidOfLink(link),
          static_cast<InterfaceIndex>(link.index),
          guidOfLink(link),
          link.alias.empty() ? link.name : link.alias,
          link.name,
          rtnl::interfaceTypeOf(link),
          link.up(),
          link.mtu};
}

DadState dadStateOf(std::uint32_t flags) {
  if (flags & IFA_F_DADFAILED) return DadState::duplicate;
  if (flags & IFA_F_TENTATIVE) return DadState::tentative;
  if (flags & IFA_F_DEPRECATED) return DadState::deprecated;
  return DadState::preferred;
}

bool rowValid(const RouteRow& route) {
  return route.destination.lengthValid() && route.destination.hostBitsClear() &&
         route.nextHop.version() == route.destination.address.version();
}

rtnl::Route toKernel(const RouteRow& route, int index) {
  rtnl::Route out;
  out.destination = route.destination.address;
  out.prefixLength = route.destination.length;
  if (!route.onLink()) out.gateway = route.nextHop;
  out.outputIndex = index;
  out.priority = route.metric;
  out.protocol = RTPROT_STATIC;
  return out;
}

class LinuxIpHelperPort final : public IpHelperPort {
 public:
  LinuxIpHelperPort(std::shared_ptr<rtnl::Connection> connection, AdapterDnsServers dnsServersOf)
      : _rt(std::move(connection)), _dnsServersOf(std::move(dnsServersOf)) {}

  IpHelperResult<std::vector<InterfaceRow>> interfaceTable() override {
    auto links = _rt->links();
    if (!links.ok()) return {win32CodeOf(links.status), {}};
    IpHelperResult<std::vector<InterfaceRow>> result;
    for (const auto& link : links.value) result.value.push_back(rowOfLink(link));
    return result;
  }

  IpHelperResult<InterfaceRow> interfaceEntry(InterfaceLuid luid) override {
    auto link = linkOf(luid);
    if (!link) return {code(Win32Error::notFound), {}};
    return {0, rowOfLink(*link)};
  }

  IpHelperResult<IpInterfaceRow> ipInterfaceEntry(InterfaceLuid luid, IpFamily family) override {
    auto link = linkOf(luid);
    if (!link) return {code(Win32Error::notFound), {}};
    IpInterfaceRow row{luid, static_cast<InterfaceIndex>(link->index), family, 0, true, link->mtu, 0, link->up()};
    std::lock_guard lock(_mutex);
    if (auto it = _metrics.find({luid, family}); it != _metrics.end()) {
      row.metric = it->second.metric;
      row.useAutomaticMetric = it->second.automatic;
      row.sitePrefixLength = it->second.sitePrefixLength;
    }
    return {0, row};
  }

  std::uint32_t setIpInterfaceEntry(const IpInterfaceRow& row) override {
    auto link = linkOf(row.luid);
    if (!link) return code(Win32Error::fileNotFound);
    if (row.mtu != 0 && row.mtu != link->mtu) {
      if (auto status = _rt->setLinkMtu(link->index, row.mtu); !status.ok()) return win32CodeOf(status);
    }
    std::lock_guard lock(_mutex);
    _metrics[{row.luid, row.family}] = {row.useAutomaticMetric ? 0 : row.metric, row.useAutomaticMetric,
                                        row.sitePrefixLength};
    return 0;
  }

  IpHelperResult<InterfaceIndex> luidToIndex(InterfaceLuid luid) override {
    auto link = linkOf(luid);
    if (!link) return {code(Win32Error::notFound), {}};
    return {0, static_cast<InterfaceIndex>(link->index)};
  }

  IpHelperResult<InterfaceLuid> indexToLuid(InterfaceIndex index) override {
    if (index == 0) return {code(Win32Error::notFound), {}};
    auto link = _rt->link(static_cast<int>(index));
    if (!link.ok()) return {code(Win32Error::notFound), {}};
    return {0, luidOfLink(link.value)};
  }

  IpHelperResult<InterfaceLuid> aliasToLuid(std::string_view alias) override {
    // The device name names the link too when an alias hides it.
    return findRow(
        [alias](const InterfaceRow& row) { return !alias.empty() && (row.alias == alias || row.description == alias); },
        [](const InterfaceRow& row) { return row.luid; });
  }

  IpHelperResult<std::string> luidToAlias(InterfaceLuid luid) override {
    auto entry = interfaceEntry(luid);
    return {entry.error, entry.value.alias};
  }

  IpHelperResult<InterfaceGuid> luidToGuid(InterfaceLuid luid) override {
    auto entry = interfaceEntry(luid);
    return {entry.error, entry.value.guid};
  }

  IpHelperResult<InterfaceLuid> guidToLuid(const InterfaceGuid& guid) override {
    return findRow([&guid](const InterfaceRow& row) { return row.guid == guid; },
                   [](const InterfaceRow& row) { return row.luid; });
  }

  IpHelperResult<std::vector<RouteRow>> routeTable(IpFamily family) override {
    auto links = _rt->links();
    if (!links.ok()) return {win32CodeOf(links.status), {}};
    auto routes = _rt->routes(versionOf(family));
    if (!routes.ok()) return {win32CodeOf(routes.status), {}};
    IpHelperResult<std::vector<RouteRow>> result;
    for (const auto& route : routes.value) {
      const auto link = std::find_if(links.value.begin(), links.value.end(),
                                     [&route](const rtnl::Link& l) { return l.index == route.outputIndex; });
      if (link == links.value.end()) continue;  // no device: not a route of any interface
      result.value.push_back(rowOfRoute(route, *link));
    }
    return result;
  }

  std::uint32_t createRoute(const RouteRow& route) override {
    if (!rowValid(route)) return code(Win32Error::invalidParameter);
    auto link = linkOf(route.luid);
    if (!link) return code(Win32Error::fileNotFound);
    const rtnl::Route wanted = toKernel(route, link->index);
    // A route is known by its destination, interface and next hop, whatever its metric or
    // whoever made it: the kernel would add one that differs only there as another route.
    auto listed = _rt->routes(wanted.destination.version());
    if (!listed.ok()) return win32CodeOf(listed.status);
    for (const rtnl::Route& r : listed.value) {
      if (r.destination == wanted.destination && r.prefixLength == wanted.prefixLength &&
          r.outputIndex == wanted.outputIndex && r.gateway == wanted.gateway &&
          (r.type == 0 || r.type == RTN_UNICAST)) {
        return code(Win32Error::objectAlreadyExists);
      }
    }
    return win32CodeOf(_rt->addRoute(wanted));
  }

  std::uint32_t deleteRoute(const RouteRow& route) override {
    if (!route.destination.lengthValid() || route.nextHop.version() != route.destination.address.version()) {
      return code(Win32Error::invalidParameter);
    }
    auto link = linkOf(route.luid);
    if (!link) return code(Win32Error::fileNotFound);
    auto kernel = toKernel(route, link->index);
    kernel.priority = 0;  // the key has no metric: any metric matches
    return win32CodeOf(_rt->deleteRoute(kernel));
  }

  IpHelperResult<BestRoute> bestRoute(const netstack::IpAddress& destination) override {
    auto found = _rt->lookup(destination);
    if (!found.ok()) return {win32CodeOf(found.status), {}};
    auto link = _rt->link(found.value.outputIndex);
    if (!link.ok()) return {code(Win32Error::networkUnreachable), {}};
    BestRoute best{rowOfRoute(found.value, link.value), netstack::IpAddress::any(destination.version())};
    if (found.value.preferredSource) {
      best.source = *found.value.preferredSource;
    } else if (auto addresses = _rt->addresses(destination.version()); addresses.ok()) {
      for (const auto& a : addresses.value) {
        if (a.index == link.value.index) {
          best.source = a.local;
          break;
        }
      }
    }
    return {0, best};
  }

  // The mark's table is numbered as the mark; its rule comes before the main table's
  // (32766) and after the local table's (0), so the machine's own addresses stay local.
  std::uint32_t createMarkedRoute(std::uint32_t mark, const RouteRow& route) override {
    if (!rowValid(route) || mark == 0) return code(Win32Error::invalidParameter);
    auto link = linkOf(route.luid);
    if (!link) return code(Win32Error::fileNotFound);
    const netstack::IpVersion version = route.destination.address.version();
    const std::uint32_t cleared = deleteMarkedRoutes(mark, version);
    if (cleared != 0 && cleared != code(Win32Error::notFound)) return cleared;
    rtnl::Route wanted = toKernel(route, link->index);
    wanted.table = mark;
    if (const rtnl::Status added = _rt->addRoute(wanted); !added.ok()) return win32CodeOf(added);
    const rtnl::Status ruled = _rt->addRule(markRule(mark, version));
    if (ruled.ok()) return 0;
    (void)_rt->deleteRoute(wanted);
    return win32CodeOf(ruled);
  }

  std::uint32_t deleteMarkedRoute(std::uint32_t mark, IpFamily family) override {
    return deleteMarkedRoutes(mark, versionOf(family));
  }

  IpHelperResult<InterfaceIndex> bestInterface(const netstack::IpAddress& destination) override {
    auto best = bestRoute(destination);
    return {best.error, best.ok() ? best.value.route.index : 0};
  }

  IpHelperResult<std::vector<UnicastAddressRow>> unicastAddressTable(IpFamily family) override {
    auto links = _rt->links();
    if (!links.ok()) return {win32CodeOf(links.status), {}};
    auto addresses = _rt->addresses(versionOf(family));
    if (!addresses.ok()) return {win32CodeOf(addresses.status), {}};
    IpHelperResult<std::vector<UnicastAddressRow>> result;
    for (const auto& a : addresses.value) {
      const auto link = std::find_if(links.value.begin(), links.value.end(),
                                     [&a](const rtnl::Link& l) { return l.index == a.index; });
      if (link == links.value.end()) continue;
      result.value.push_back({luidOfLink(*link), static_cast<InterfaceIndex>(a.index), a.local, a.prefixLength,
                              dadStateOf(a.flags)});
    }
    return result;
  }

  std::uint32_t createUnicastAddress(const UnicastAddressRow& row) override {
    if (row.onLinkPrefixLength > row.address.size() * 8 || row.address.isUnspecified()) {
      return code(Win32Error::invalidParameter);
    }
    auto link = linkOf(row.luid);
    if (!link) return code(Win32Error::fileNotFound);
    auto present = _rt->addresses(row.address.version());
    if (!present.ok()) return win32CodeOf(present.status);
    for (const auto& a : present.value) {
      if (a.index == link->index && a.local == row.address) return code(Win32Error::objectAlreadyExists);
    }
    return win32CodeOf(_rt->addAddress({link->index, row.address, row.onLinkPrefixLength, 0}));
  }

  std::uint32_t deleteUnicastAddress(const UnicastAddressRow& row) override {
    auto link = linkOf(row.luid);
    if (!link) return code(Win32Error::fileNotFound);
    auto present = _rt->addresses(row.address.version());
    if (!present.ok()) return win32CodeOf(present.status);
    for (const auto& a : present.value) {
      if (a.index == link->index && a.local == row.address) return win32CodeOf(_rt->deleteAddress(a));
    }
    return code(Win32Error::notFound);
  }

  IpHelperResult<std::vector<AdapterEntry>> adapterAddresses(std::optional<IpFamily> family) override {
    auto links = _rt->links();
    if (!links.ok()) return {win32CodeOf(links.status), {}};
    IpHelperResult<std::vector<AdapterEntry>> result;
    for (const auto& link : links.value) {
      const auto row = rowOfLink(link);
      result.value.push_back({row.luid, row.index, row.alias, row.description, row.type, row.operUp, {}, {}, {}, {}});
    }
    for (const IpFamily f : {IpFamily::ipv4, IpFamily::ipv6}) {
      if (family && *family != f) continue;
      auto addresses = _rt->addresses(versionOf(f));
      if (!addresses.ok()) return {win32CodeOf(addresses.status), {}};
      for (const auto& a : addresses.value) {
        for (auto& entry : result.value) {
          if (entry.index == static_cast<InterfaceIndex>(a.index)) entry.unicastAddresses.push_back({a.local, a.prefixLength});
        }
      }
    }
    if (_dnsServersOf) {
      for (auto& entry : result.value) {
        for (const std::string& server : _dnsServersOf(entry.luid)) {
          if (const auto address = netstack::IpAddress::parse(server)) entry.dnsServers.push_back(*address);
        }
      }
    }
    return result;
  }

 private:
  struct KeptMetric {
    std::uint32_t metric = 0;
    bool automatic = true;
    std::uint8_t sitePrefixLength = 0;
  };

  // The link a LUID names, when it still exists with that type.
  std::optional<rtnl::Link> linkOf(InterfaceLuid luid) {
    const auto index = luidNetIndex(luid);
    if (index == 0) return std::nullopt;
    auto link = _rt->link(static_cast<int>(index));
    if (!link.ok() || luidOfLink(link.value) != luid) return std::nullopt;
    return link.value;
  }

  static rtnl::Rule markRule(std::uint32_t mark, netstack::IpVersion version) {
    return {.version = version, .priority = kMarkRulePriority, .mark = mark, .table = mark};
  }

  // The mark's rule and every route of its table of that family; notFound when there was
  // neither.
  std::uint32_t deleteMarkedRoutes(std::uint32_t mark, netstack::IpVersion version) {
    bool found = false;
    const rtnl::Status unruled = _rt->deleteRule(markRule(mark, version));
    if (unruled.ok()) {
      found = true;
    } else if (unruled.failure != rtnl::Failure::notFound) {
      return win32CodeOf(unruled);
    }
    auto routes = _rt->routes(version, mark);
    if (!routes.ok()) return win32CodeOf(routes.status);
    for (const rtnl::Route& route : routes.value) {
      const rtnl::Status deleted = _rt->deleteRoute(route);
      if (!deleted.ok() && deleted.failure != rtnl::Failure::notFound) return win32CodeOf(deleted);
      found = true;
    }
    return found ? 0 : code(Win32Error::notFound);
  }

  template <class Match, class Pick>
  auto findRow(Match match, Pick pick) -> IpHelperResult<decltype(pick(std::declval<const InterfaceRow&>()))> {
    auto table = interfaceTable();
    if (!table.ok()) return {table.error, {}};
    for (const auto& row : table.value) {
      if (match(row)) return {0, pick(row)};
    }
    return {code(Win32Error::notFound), {}};
  }

  static RouteRow rowOfRoute(const rtnl::Route& route, const rtnl::Link& link) {
    return {luidOfLink(link),
            static_cast<InterfaceIndex>(link.index),
            {route.destination, route.prefixLength},
            route.gateway.value_or(netstack::IpAddress::any(route.destination.version())),
            route.priority,
            route.protocol == RTPROT_KERNEL ? RouteProtocol::local : RouteProtocol::netmgmt};
  }

  std::shared_ptr<rtnl::Connection> _rt;
  AdapterDnsServers _dnsServersOf;
  std::mutex _mutex;
  std::map<std::pair<InterfaceLuid, IpFamily>, KeptMetric> _metrics;
};

}  // namespace

std::uint32_t win32CodeOf(const rtnl::Status& status) {
  switch (status.failure) {
    case rtnl::Failure::none: return 0;
    case rtnl::Failure::exists: return code(Win32Error::objectAlreadyExists);
    case rtnl::Failure::notFound: return code(Win32Error::notFound);
    case rtnl::Failure::invalid: return code(Win32Error::invalidParameter);
    case rtnl::Failure::noDevice: return code(Win32Error::devNotExist);
    case rtnl::Failure::unreachable: return code(Win32Error::networkUnreachable);
    case rtnl::Failure::permission: return code(Win32Error::accessDenied);
    case rtnl::Failure::other: break;
  }
  return code(Win32Error::genFailure);
}

InterfaceLuid luidOfLink(const rtnl::Link& link) {
  return makeLuid(rtnl::interfaceTypeOf(link), static_cast<std::uint32_t>(link.index));
}

std::unique_ptr<IpHelperPort> makeLinuxIpHelperPort(std::shared_ptr<rtnl::Connection> connection,
                                                    AdapterDnsServers dnsServersOf) {
  return std::make_unique<LinuxIpHelperPort>(std::move(connection), std::move(dnsServersOf));
}

}  // namespace korvel::platform::win
