/*
 * Answers the platform's questions from the kernel: one netlink connection for links, routes and
 * lookups, one for sockets, and files for DNS and processes. open() must make both connections
 * before an object exists, so the methods use them without a check. Only the connections and
 * settings are kept between calls, so two calls may see different states. Types and LUIDs come
 * from one pair of helpers, which keeps a LUID from ipv4Routes() comparable with one from
 * adapters() or interfaceFacts().
 */
#include "native/draxo/netplatform/linux_net_platform.h"

#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <map>
#include <string_view>
#include <unordered_set>

#include "lib/netif/program_socket_mark.h"
#include "lib/rtnl/link_type.h"
#include "lib/runtime/socket_control.h"
#include "native/draxo/netplatform/proc_reads.h"
#include "native/draxo/netplatform/resolver_config.h"

namespace korvel::core::netplatform {

namespace {

// Keeps the unreachable kind apart from other failures, so a caller can tell a destination without
// a route from a query that went wrong.
runtime::Error rtnlError(const rtnl::Status& status, std::string_view what) {
  const auto kind = status.failure == rtnl::Failure::unreachable ? runtime::ErrorKind::unreachable
                                                                 : runtime::ErrorKind::other;
  return runtime::Error::make(kind, std::string(what) + ": " + status.text);
}

std::vector<std::byte> bytesOf(const netstack::IpAddress& address) {
  const auto bytes = address.bytes();
  return {bytes.begin(), bytes.end()};
}

}  // namespace

// The masks keep a large type or index out of its neighbour's bits. Type 6 with index 3 gives
// 0x0006000003000000: 6 in bits 48 to 63, 3 in bits 24 to 47, zero below. Indexes that differ only
// above their low 24 bits would share a LUID.
std::uint64_t luidOf(std::uint32_t ifType, std::uint32_t index) {
  return (std::uint64_t{ifType & 0xffff} << 48) | ((std::uint64_t{index} & 0xffffff) << 24);
}

std::uint32_t ifTypeOf(const rtnl::Link& link) { return static_cast<std::uint32_t>(rtnl::interfaceTypeOf(link)); }

runtime::Result<std::unique_ptr<LinuxNetPlatform>> LinuxNetPlatform::open(LinuxSettings settings) {
  auto rt = rtnl::Connection::open();
  if (!rt.ok()) return rtnlError(rt.status, "rtnetlink");
  // This connection reports through runtime::Result, so its error passes on as it is, while rtnl
  // statuses need rtnlError. If it fails, the route connection opened above is released on return.
  auto diag = sockdiag::Connection::open();
  if (!diag) return diag.error();
  return std::make_unique<LinuxNetPlatform>(std::move(settings), std::move(rt.value), std::move(diag.value()));
}

runtime::Result<std::vector<RouteRow>> LinuxNetPlatform::ipv4Routes() {
  auto links = _rtnl->links();
  if (!links.ok()) return rtnlError(links.status, "links");
  // Links are read once and joined to the routes by index, which avoids a kernel query for each
  // route.
  std::map<int, std::uint64_t> luids;
  for (const auto& link : links.value) luids[link.index] = luidOf(ifTypeOf(link), static_cast<std::uint32_t>(link.index));
  auto routes = _rtnl->routes(netstack::IpVersion::v4);
  if (!routes.ok()) return rtnlError(routes.status, "routes");
  std::vector<RouteRow> out;
  for (const auto& route : routes.value) {
    // Blackhole, unreachable and local routes carry no traffic out of an interface.
    if (route.type != RTN_UNICAST || route.outputIndex <= 0) continue;
    const auto luid = luids.find(route.outputIndex);
    // An interface that appeared between the two dumps is not in the map; its route is kept, with
    // LUID 0. A gateway that is absent or not IPv4 leaves nextHop default-constructed.
    out.push_back({.interfaceLuid = luid == luids.end() ? 0 : luid->second,
                   .interfaceIndex = static_cast<std::uint32_t>(route.outputIndex),
                   .prefixLength = route.prefixLength,
                   .metric = route.priority,
                   .nextHop = route.gateway && route.gateway->isV4() ? *route.gateway : netstack::IpAddress{}});
  }
  return out;
}

runtime::Result<InterfaceFacts> LinuxNetPlatform::interfaceFacts(std::uint32_t index) {
  auto link = _rtnl->link(static_cast<int>(index));
  if (!link.ok()) return rtnlError(link.status, "link " + std::to_string(index));
  // One type value feeds both the LUID and the type field, so the two agree.
  const auto type = ifTypeOf(link.value);
  // Linux has no per-interface metric: the route's own metric orders the choice.
  return InterfaceFacts{.luid = luidOf(type, index), .metric = 0, .connected = link.value.up(), .type = type};
}

runtime::Result<std::vector<AdapterRecord>> LinuxNetPlatform::adapters() {
  auto links = _rtnl->links();
  if (!links.ok()) return rtnlError(links.status, "links");
  // One configuration for the whole system; a missing or unreadable file means none.
  const auto config = readResolverConfig(_settings.resolverConfigPath).valueOr({});
  std::vector<std::vector<std::byte>> servers;
  for (const auto& server : config.servers) servers.push_back(bytesOf(server));
  std::vector<AdapterRecord> out;
  for (const auto& link : links.value) {
    const auto index = static_cast<std::uint32_t>(link.index);
    out.push_back({.index = index,
                   .luid = luidOf(ifTypeOf(link), index),
                   .dnsServers = servers,
                   .dnsSuffix = config.domain,
                   .searchList = config.search});
  }
  return out;
}

std::optional<std::string> LinuxNetPlatform::registryString(std::string_view, std::string_view) {
  return std::nullopt;
}

runtime::Error LinuxNetPlatform::bindToInterface(int fd, std::uint32_t index) {
  // By name: the kernel checks that the device exists (binding by index does not on every
  // kernel), and the name is looked up in the platform's namespace, not the caller's.
  auto link = _rtnl->link(static_cast<int>(index));
  if (!link.ok()) return rtnlError(link.status, "link " + std::to_string(index));
  runtime::SocketControl control(fd, false);
  return control.bindToDevice(link.value.name);
}

runtime::Error LinuxNetPlatform::markProgramSocket(int fd) {
  runtime::SocketControl control(fd, false);
  return control.setIntOption(SOL_SOCKET, SO_MARK, static_cast<int>(netif::kProgramSocketMark));
}

runtime::Result<std::uint32_t> LinuxNetPlatform::bestInterface(const netstack::IpAddress& destination) {
  auto best = _rtnl->lookup(destination);
  if (!best.ok()) return rtnlError(best.status, "route lookup");
  // routeLeavesPhysical() reads index 0 as no interface, so a route without a device becomes an
  // error here. The check also keeps negative values out of the unsigned cast.
  if (best.value.outputIndex <= 0) return runtime::Error::make(runtime::ErrorKind::unreachable, "route without an interface");
  return static_cast<std::uint32_t>(best.value.outputIndex);
}

runtime::Result<std::vector<appowner::Socket>> LinuxNetPlatform::Sockets() {
  struct Table {
    int family;
    int protocol;
  };
  static constexpr std::array<Table, 4> tables = {
      {{AF_INET, IPPROTO_TCP}, {AF_INET6, IPPROTO_TCP}, {AF_INET, IPPROTO_UDP}, {AF_INET6, IPPROTO_UDP}}};
  std::vector<sockdiag::Row> rows;
  runtime::Error firstError;
  for (const auto& table : tables) {
    auto dumped = _diag->dump(table.family, table.protocol);
    if (!dumped) {
      if (!firstError) firstError = dumped.error();
      continue;
    }
    rows.insert(rows.end(), dumped->begin(), dumped->end());
  }
  // A failed table is tolerated while another gives rows: if both IPv6 dumps fail, the IPv4
  // sockets are still returned. With no rows the first error is reported, and four empty tables
  // without an error give an empty list.
  if (rows.empty() && firstError) return firstError.wrap("appowner: socket tables");

  // Collected first so that one walk of /proc serves all the sockets and can stop once each has an
  // owner. Inode 0 names no socket; in the set it would stay unmatched and force the walk to its
  // end.
  std::unordered_set<std::uint64_t> inodes;
  for (const auto& row : rows) {
    if (row.inode != 0) inodes.insert(row.inode);
  }
  const auto owners = socketOwners(_settings.procRoot, inodes);
  std::vector<appowner::Socket> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    appowner::Socket socket;
    socket.Proto = row.protocol == IPPROTO_TCP ? appowner::protoTCP : appowner::protoUDP;
    socket.Local = {row.local, row.localPort};
    // UDP entries keep a default remote endpoint, even when the row carries one.
    if (socket.Proto == appowner::protoTCP) socket.Remote = {row.remote, row.remotePort};
    // A socket whose holder is not found keeps process id 0 (no owner), so that it still
    // counts when several sockets share a port.
    if (const auto it = owners.find(row.inode); row.inode != 0 && it != owners.end()) socket.PID = it->second;
    out.push_back(socket);
  }
  return out;
}

std::string LinuxNetPlatform::ImagePath(std::uint32_t pid) { return processImagePath(_settings.procRoot, pid); }

std::optional<std::uint64_t> LinuxNetPlatform::Started(std::uint32_t pid) {
  return processStartTime(_settings.procRoot, pid);
}

}  // namespace korvel::core::netplatform
