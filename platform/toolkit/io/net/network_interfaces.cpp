/*
 * Lists the system's interface addresses through getifaddrs, which gives one entry per address
 * rather than per interface. forEachAddress walks that list and filters it by family; the three
 * public functions differ in what their visitors collect, either grouped by interface name or as
 * one flat list.
 */
#include "platform/toolkit/io/net/network_interfaces.h"

#include <ifaddrs.h>
#include <sys/socket.h>

#include <algorithm>

#include "platform/toolkit/io/net/socket_exception.h"
#include "platform/toolkit/io/net/socket_fd.h"

namespace korvel::toolkit::io::net {

namespace {

// Calls visit(interface name, address) for each address of the given families.
template <class Visit>
void forEachAddress(bool withIpv6, Visit visit) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) throw SocketException("getifaddrs", detail::lastError());
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An interface without an address has a null ifa_addr.
    if (entry->ifa_addr == nullptr || entry->ifa_name == nullptr) continue;
    const int family = entry->ifa_addr->sa_family;
    // The list also holds entries of other families, such as link-layer ones on Linux.
    if (family != AF_INET && !(withIpv6 && family == AF_INET6)) continue;
    visit(entry->ifa_name, detail::fromNative(entry->ifa_addr).address);
  }
  ::freeifaddrs(list);
}

}  // namespace

std::vector<NetworkInterface> listIpv4Interfaces() {
  std::vector<NetworkInterface> interfaces;
  forEachAddress(false, [&](const char* name, const IpAddress& address) {
    auto it = std::find_if(interfaces.begin(), interfaces.end(), [&](const NetworkInterface& i) { return i.name == name; });
    if (it == interfaces.end()) {
      interfaces.push_back({name, {}});
      // push_back may move the elements, so the iterator is taken anew.
      it = std::prev(interfaces.end());
    }
    it->ipv4.push_back(address);
  });
  return interfaces;
}

std::vector<IpAddress> listInterfaceAddresses() {
  std::vector<IpAddress> addresses;
  forEachAddress(true, [&](const char*, const IpAddress& address) {
    // The same address can sit on several interfaces; it is kept once, at its first place.
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
  });
  return addresses;
}

std::vector<InterfaceAddresses> listInterfacesWithAddresses() {
  std::vector<InterfaceAddresses> interfaces;
  forEachAddress(true, [&](const char* name, const IpAddress& address) {
    // Same grouping as in listIpv4Interfaces, with IPv6 entries let through.
    auto it = std::find_if(interfaces.begin(), interfaces.end(),
                           [&](const InterfaceAddresses& i) { return i.name == name; });
    if (it == interfaces.end()) {
      interfaces.push_back({name, {}});
      it = std::prev(interfaces.end());
    }
    it->addresses.push_back(address);
  });
  return interfaces;
}

}  // namespace korvel::toolkit::io::net
