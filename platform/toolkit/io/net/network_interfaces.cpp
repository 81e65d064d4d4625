#include "platform/toolkit/io/net/network_interfaces.h"

#include <ifaddrs.h>
#include <sys/socket.h>

#include <algorithm>

#include "platform/toolkit/io/net/socket_exception.h"
#include "platform/toolkit/io/net/socket_fd.h"

namespace korvel::toolkit::io::net {

std::vector<NetworkInterface> listIpv4Interfaces() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) throw SocketException("getifaddrs", detail::lastError());
  std::vector<NetworkInterface> interfaces;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || entry->ifa_name == nullptr) continue;
    const IpAddress address = detail::fromNative(entry->ifa_addr).address;
    auto it = std::find_if(interfaces.begin(), interfaces.end(),
                           [&](const NetworkInterface& i) { return i.name == entry->ifa_name; });
    if (it == interfaces.end()) {
      interfaces.push_back({entry->ifa_name, {}});
      it = std::prev(interfaces.end());
    }
    it->ipv4.push_back(address);
  }
  ::freeifaddrs(list);
  return interfaces;
}

}  // namespace korvel::toolkit::io::net
