#include "lib/rtnl/connection.h"

#include <cstdlib>
#include <cstring>

#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netlink/addr.h>
#include <netlink/errno.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/route/addr.h>
#include <netlink/route/link.h>
#include <netlink/route/route.h>
#include <netlink/route/rule.h>
#include <netlink/socket.h>
#include <sys/socket.h>

namespace korvel::rtnl {

bool Link::up() const { return (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0; }
bool Link::loopback() const { return (flags & IFF_LOOPBACK) != 0; }

namespace {

struct CacheFree {
  void operator()(nl_cache* cache) const { nl_cache_free(cache); }
};
struct AddrPut {
  void operator()(nl_addr* address) const { nl_addr_put(address); }
};
struct RoutePut {
  void operator()(rtnl_route* route) const { rtnl_route_put(route); }
};
struct LinkPut {
  void operator()(rtnl_link* link) const { rtnl_link_put(link); }
};
struct RtAddrPut {
  void operator()(rtnl_addr* address) const { rtnl_addr_put(address); }
};
struct RulePut {
  void operator()(rtnl_rule* rule) const { rtnl_rule_put(rule); }
};
struct MsgFree {
  void operator()(nl_msg* message) const { nlmsg_free(message); }
};
using CachePtr = std::unique_ptr<nl_cache, CacheFree>;
using AddrPtr = std::unique_ptr<nl_addr, AddrPut>;
using RoutePtr = std::unique_ptr<rtnl_route, RoutePut>;
using LinkPtr = std::unique_ptr<rtnl_link, LinkPut>;
using RtAddrPtr = std::unique_ptr<rtnl_addr, RtAddrPut>;
using RulePtr = std::unique_ptr<rtnl_rule, RulePut>;
using MsgPtr = std::unique_ptr<nl_msg, MsgFree>;

int familyOf(netstack::IpVersion version) { return version == netstack::IpVersion::v4 ? AF_INET : AF_INET6; }

// A libnl result (0 or a negative NLE_* code) as a status.
Status fromNl(int result) {
  if (result >= 0) return {};
  Status status{Failure::other, nl_geterror(result)};
  switch (-result) {
    case NLE_EXIST: status.failure = Failure::exists; break;
    case NLE_OBJ_NOTFOUND:
    case NLE_NOADDR: status.failure = Failure::notFound; break;
    case NLE_INVAL:
    case NLE_RANGE:
    case NLE_AF_NOSUPPORT:
    case NLE_AF_MISMATCH: status.failure = Failure::invalid; break;
    case NLE_NODEV: status.failure = Failure::noDevice; break;
    case NLE_PERM:
    case NLE_NOACCESS: status.failure = Failure::permission; break;
    default: break;
  }
  return status;
}

// A kernel errno (positive) as a status.
Status fromErrno(int error) {
  if (error == 0) return {};
  Status status{Failure::other, std::strerror(error)};
  switch (error) {
    case EEXIST: status.failure = Failure::exists; break;
    case ESRCH:
    case ENOENT:
    case EADDRNOTAVAIL: status.failure = Failure::notFound; break;
    case EINVAL:
    case ERANGE:
    case EAFNOSUPPORT: status.failure = Failure::invalid; break;
    case ENODEV: status.failure = Failure::noDevice; break;
    case ENETUNREACH:
    case EHOSTUNREACH: status.failure = Failure::unreachable; break;
    case EPERM:
    case EACCES: status.failure = Failure::permission; break;
    default: break;
  }
  return status;
}

AddrPtr toNl(const netstack::IpAddress& address, std::uint8_t prefixLength) {
  const auto bytes = address.bytes();
  AddrPtr made(nl_addr_build(address.isV4() ? AF_INET : AF_INET6, bytes.data(), bytes.size()));
  if (made) nl_addr_set_prefixlen(made.get(), prefixLength);
  return made;
}

std::optional<netstack::IpAddress> fromNl(nl_addr* address) {
  if (!address) return std::nullopt;
  const auto size = nl_addr_get_len(address);
  if (size != 4 && size != 16) return std::nullopt;
  const auto* data = static_cast<const std::byte*>(nl_addr_get_binary_addr(address));
  return netstack::IpAddress::fromBytes(std::span<const std::byte>(data, size));
}

Link toLink(rtnl_link* link) {
  Link out;
  out.index = rtnl_link_get_ifindex(link);
  if (const char* name = rtnl_link_get_name(link)) out.name = name;
  if (const char* alias = rtnl_link_get_ifalias(link)) out.alias = alias;
  if (const char* kind = rtnl_link_get_type(link)) out.kind = kind;
  out.flags = rtnl_link_get_flags(link);
  out.arpType = rtnl_link_get_arptype(link);
  out.mtu = rtnl_link_get_mtu(link);
  return out;
}

Route toRoute(rtnl_route* route, netstack::IpVersion version) {
  Route out;
  nl_addr* dst = rtnl_route_get_dst(route);
  out.destination = (dst ? fromNl(dst) : std::nullopt).value_or(netstack::IpAddress::any(version));
  out.prefixLength = static_cast<std::uint8_t>(dst ? nl_addr_get_prefixlen(dst) : 0);
  out.priority = rtnl_route_get_priority(route);
  out.protocol = rtnl_route_get_protocol(route);
  out.type = rtnl_route_get_type(route);
  out.preferredSource = fromNl(rtnl_route_get_pref_src(route));
  out.table = rtnl_route_get_table(route);
  if (rtnl_route_get_nnexthops(route) > 0) {
    rtnl_nexthop* hop = rtnl_route_nexthop_n(route, 0);
    out.outputIndex = rtnl_route_nh_get_ifindex(hop);
    out.gateway = fromNl(rtnl_route_nh_get_gateway(hop));
  }
  return out;
}

bool sameRoute(const Route& listed, const Route& wanted) {
  return listed.destination == wanted.destination && listed.prefixLength == wanted.prefixLength &&
         listed.outputIndex == wanted.outputIndex && listed.gateway == wanted.gateway &&
         (wanted.priority == 0 || listed.priority == wanted.priority);
}

// A route object for its table, with its destination and its one next hop.
Answer<RoutePtr> buildRoute(const Route& route) {
  RoutePtr made(rtnl_route_alloc());
  if (!made) return {{Failure::other, "out of memory"}, nullptr};
  rtnl_route_set_family(made.get(), route.destination.isV4() ? AF_INET : AF_INET6);
  rtnl_route_set_table(made.get(), route.table);
  rtnl_route_set_type(made.get(), route.type != 0 ? route.type : static_cast<std::uint8_t>(RTN_UNICAST));
  rtnl_route_set_protocol(made.get(), route.protocol != 0 ? route.protocol : RTPROT_STATIC);
  rtnl_route_set_priority(made.get(), route.priority);
  AddrPtr dst = toNl(route.destination, route.prefixLength);
  if (!dst) return {{Failure::other, "out of memory"}, nullptr};
  if (const int result = rtnl_route_set_dst(made.get(), dst.get()); result < 0) return {fromNl(result), nullptr};
  rtnl_nexthop* hop = rtnl_route_nh_alloc();
  if (!hop) return {{Failure::other, "out of memory"}, nullptr};
  rtnl_route_nh_set_ifindex(hop, route.outputIndex);
  if (route.gateway) {
    AddrPtr gateway = toNl(*route.gateway, route.gateway->isV4() ? 32 : 128);
    if (!gateway) {
      rtnl_route_nh_free(hop);
      return {{Failure::other, "out of memory"}, nullptr};
    }
    rtnl_route_nh_set_gateway(hop, gateway.get());
  }
  rtnl_route_add_nexthop(made.get(), hop);
  return {{}, std::move(made)};
}

Answer<RtAddrPtr> buildAddress(const Address& address) {
  RtAddrPtr made(rtnl_addr_alloc());
  if (!made) return {{Failure::other, "out of memory"}, nullptr};
  rtnl_addr_set_ifindex(made.get(), address.index);
  AddrPtr local = toNl(address.local, address.prefixLength);
  if (!local) return {{Failure::other, "out of memory"}, nullptr};
  if (const int result = rtnl_addr_set_local(made.get(), local.get()); result < 0) return {fromNl(result), nullptr};
  rtnl_addr_set_prefixlen(made.get(), address.prefixLength);
  return {{}, std::move(made)};
}

}  // namespace

Answer<std::unique_ptr<Connection>> Connection::open() {
  nl_sock* socket = nl_socket_alloc();
  if (!socket) return {{Failure::other, "out of memory"}, nullptr};
  if (const int result = nl_connect(socket, NETLINK_ROUTE); result < 0) {
    nl_socket_free(socket);
    return {fromNl(result), nullptr};
  }
  return {{}, std::unique_ptr<Connection>(new Connection(socket))};
}

Connection::~Connection() { nl_socket_free(_socket); }

Answer<std::vector<Link>> Connection::links() {
  std::lock_guard lock(_mutex);
  nl_cache* raw = nullptr;
  if (const int result = rtnl_link_alloc_cache(_socket, AF_UNSPEC, &raw); result < 0) return {fromNl(result), {}};
  CachePtr cache(raw);
  Answer<std::vector<Link>> answer;
  for (nl_object* object = nl_cache_get_first(raw); object; object = nl_cache_get_next(object)) {
    answer.value.push_back(toLink(reinterpret_cast<rtnl_link*>(object)));
  }
  return answer;
}

Answer<std::optional<Link>> Connection::linkNamed(std::string_view name) {
  auto all = links();
  if (!all.ok()) return {all.status, std::nullopt};
  for (auto& link : all.value) {
    if (link.name == name) return {{}, std::move(link)};
  }
  return {{}, std::nullopt};
}

Answer<Link> Connection::link(int index) {
  std::lock_guard lock(_mutex);
  rtnl_link* raw = nullptr;
  if (const int result = rtnl_link_get_kernel(_socket, index, nullptr, &raw); result < 0) return {fromNl(result), {}};
  LinkPtr link(raw);
  return {{}, toLink(raw)};
}

namespace {

template <class Change>
Status changeLink(nl_sock* socket, int index, Change change) {
  rtnl_link* raw = nullptr;
  if (const int result = rtnl_link_get_kernel(socket, index, nullptr, &raw); result < 0) return fromNl(result);
  LinkPtr original(raw);
  LinkPtr changes(rtnl_link_alloc());
  if (!changes) return {Failure::other, "out of memory"};
  change(changes.get());
  return fromNl(rtnl_link_change(socket, original.get(), changes.get(), 0));
}

}  // namespace

Status Connection::setLinkMtu(int index, unsigned mtu) {
  std::lock_guard lock(_mutex);
  return changeLink(_socket, index, [mtu](rtnl_link* link) { rtnl_link_set_mtu(link, mtu); });
}

Status Connection::setLinkUp(int index, bool up) {
  std::lock_guard lock(_mutex);
  return changeLink(_socket, index, [up](rtnl_link* link) {
    if (up) {
      rtnl_link_set_flags(link, IFF_UP);
    } else {
      rtnl_link_unset_flags(link, IFF_UP);
    }
  });
}

Status Connection::setLinkAlias(int index, const std::string& alias) {
  std::lock_guard lock(_mutex);
  return changeLink(_socket, index, [&alias](rtnl_link* link) { rtnl_link_set_ifalias(link, alias.c_str()); });
}

Answer<std::vector<Route>> Connection::routes(netstack::IpVersion version, std::uint32_t table) {
  std::lock_guard lock(_mutex);
  nl_cache* raw = nullptr;
  if (const int result = rtnl_route_alloc_cache(_socket, familyOf(version), 0, &raw); result < 0) {
    return {fromNl(result), {}};
  }
  CachePtr cache(raw);
  Answer<std::vector<Route>> answer;
  for (nl_object* object = nl_cache_get_first(raw); object; object = nl_cache_get_next(object)) {
    auto* route = reinterpret_cast<rtnl_route*>(object);
    if (rtnl_route_get_table(route) != table) continue;
    answer.value.push_back(toRoute(route, version));
  }
  return answer;
}

Status Connection::addRoute(const Route& route) {
  auto built = buildRoute(route);
  if (!built.ok()) return built.status;
  rtnl_route_set_scope(built.value.get(), route.gateway ? RT_SCOPE_UNIVERSE : RT_SCOPE_LINK);
  std::lock_guard lock(_mutex);
  // No NLM_F_EXCL: the kernel then refuses only an identical route, so one destination may
  // leave through several links at once.
  return fromNl(rtnl_route_add(_socket, built.value.get(), NLM_F_CREATE));
}

Status Connection::deleteRoute(const Route& route) {
  auto listed = routes(route.destination.version(), route.table);
  if (!listed.ok()) return listed.status;
  const Route* found = nullptr;
  for (const auto& candidate : listed.value) {
    if (sameRoute(candidate, route)) {
      found = &candidate;
      break;
    }
  }
  if (!found) return {Failure::notFound, "no such route"};
  auto built = buildRoute(*found);
  if (!built.ok()) return built.status;
  rtnl_route_set_scope(built.value.get(), RT_SCOPE_NOWHERE);
  std::lock_guard lock(_mutex);
  return fromNl(rtnl_route_delete(_socket, built.value.get(), 0));
}

Answer<Route> Connection::lookup(const netstack::IpAddress& destination) {
  rtmsg header{};
  header.rtm_family = static_cast<unsigned char>(destination.isV4() ? AF_INET : AF_INET6);
  header.rtm_dst_len = static_cast<unsigned char>(destination.size() * 8);
  // The table entry that matched rather than the host route the kernel would cache.
  header.rtm_flags = RTM_F_FIB_MATCH;
  MsgPtr message(nlmsg_alloc_simple(RTM_GETROUTE, NLM_F_REQUEST));
  if (!message) return {{Failure::other, "out of memory"}, {}};
  const auto bytes = destination.bytes();
  if (nlmsg_append(message.get(), &header, sizeof header, NLMSG_ALIGNTO) < 0 ||
      nla_put(message.get(), RTA_DST, static_cast<int>(bytes.size()), bytes.data()) < 0) {
    return {{Failure::other, "request too large"}, {}};
  }
  std::lock_guard lock(_mutex);
  // Sent as it is (no acknowledgement asked), so the one reply is all that comes back.
  if (const int result = nl_send(_socket, message.get()); result < 0) return {fromNl(result), {}};
  sockaddr_nl peer{};
  unsigned char* buffer = nullptr;
  const int received = nl_recv(_socket, &peer, &buffer, nullptr);
  if (received <= 0) {
    std::free(buffer);
    return {received < 0 ? fromNl(received) : Status{Failure::other, "no reply"}, {}};
  }
  Answer<Route> answer{{Failure::other, "no route in the reply"}, {}};
  int left = received;
  for (auto* part = reinterpret_cast<nlmsghdr*>(buffer); nlmsg_ok(part, left); part = nlmsg_next(part, &left)) {
    if (part->nlmsg_type == NLMSG_ERROR) {
      const auto* error = static_cast<const nlmsgerr*>(nlmsg_data(part));
      answer.status = fromErrno(-error->error);
      if (answer.status.ok()) answer.status = {Failure::other, "no route in the reply"};
      break;
    }
    if (part->nlmsg_type == RTM_NEWROUTE) {
      rtnl_route* raw = nullptr;
      if (const int result = rtnl_route_parse(part, &raw); result < 0) {
        answer.status = fromNl(result);
        break;
      }
      RoutePtr route(raw);
      answer = {{}, toRoute(raw, destination.version())};
      break;
    }
  }
  std::free(buffer);
  return answer;
}

namespace {

Answer<RulePtr> buildRule(const Rule& rule) {
  RulePtr made(rtnl_rule_alloc());
  if (!made) return {{Failure::other, "out of memory"}, nullptr};
  rtnl_rule_set_family(made.get(), familyOf(rule.version));
  rtnl_rule_set_prio(made.get(), rule.priority);
  rtnl_rule_set_mark(made.get(), rule.mark);
  rtnl_rule_set_mask(made.get(), rule.mask);
  rtnl_rule_set_table(made.get(), rule.table);
  rtnl_rule_set_action(made.get(), FR_ACT_TO_TBL);
  return {{}, std::move(made)};
}

}  // namespace

Answer<std::vector<Rule>> Connection::rules(netstack::IpVersion version) {
  std::lock_guard lock(_mutex);
  nl_cache* raw = nullptr;
  if (const int result = rtnl_rule_alloc_cache(_socket, familyOf(version), &raw); result < 0) {
    return {fromNl(result), {}};
  }
  CachePtr cache(raw);
  Answer<std::vector<Rule>> answer;
  for (nl_object* object = nl_cache_get_first(raw); object; object = nl_cache_get_next(object)) {
    auto* rule = reinterpret_cast<rtnl_rule*>(object);
    if (rtnl_rule_get_action(rule) != FR_ACT_TO_TBL || rtnl_rule_get_mark(rule) == 0) continue;
    answer.value.push_back({version, rtnl_rule_get_prio(rule), rtnl_rule_get_mark(rule), rtnl_rule_get_mask(rule),
                            rtnl_rule_get_table(rule)});
  }
  return answer;
}

Status Connection::addRule(const Rule& rule) {
  auto built = buildRule(rule);
  if (!built.ok()) return built.status;
  std::lock_guard lock(_mutex);
  return fromNl(rtnl_rule_add(_socket, built.value.get(), NLM_F_EXCL));
}

Status Connection::deleteRule(const Rule& rule) {
  auto built = buildRule(rule);
  if (!built.ok()) return built.status;
  std::lock_guard lock(_mutex);
  return fromNl(rtnl_rule_delete(_socket, built.value.get(), 0));
}

Answer<std::vector<Address>> Connection::addresses(netstack::IpVersion version) {
  std::lock_guard lock(_mutex);
  nl_cache* raw = nullptr;
  if (const int result = rtnl_addr_alloc_cache(_socket, &raw); result < 0) return {fromNl(result), {}};
  CachePtr cache(raw);
  Answer<std::vector<Address>> answer;
  for (nl_object* object = nl_cache_get_first(raw); object; object = nl_cache_get_next(object)) {
    auto* address = reinterpret_cast<rtnl_addr*>(object);
    if (rtnl_addr_get_family(address) != familyOf(version)) continue;
    auto local = fromNl(rtnl_addr_get_local(address));
    if (!local) continue;
    answer.value.push_back({rtnl_addr_get_ifindex(address), *local,
                            static_cast<std::uint8_t>(rtnl_addr_get_prefixlen(address)),
                            static_cast<std::uint32_t>(rtnl_addr_get_flags(address))});
  }
  return answer;
}

Status Connection::addAddress(const Address& address) {
  auto built = buildAddress(address);
  if (!built.ok()) return built.status;
  if (address.local.isV6()) rtnl_addr_set_flags(built.value.get(), IFA_F_NODAD);
  std::lock_guard lock(_mutex);
  return fromNl(rtnl_addr_add(_socket, built.value.get(), NLM_F_EXCL));
}

Status Connection::deleteAddress(const Address& address) {
  auto built = buildAddress(address);
  if (!built.ok()) return built.status;
  std::lock_guard lock(_mutex);
  return fromNl(rtnl_addr_delete(_socket, built.value.get(), 0));
}

}  // namespace korvel::rtnl
