/*
 * Builds the interface list by joining kernel dumps on the interface index: the links first, then
 * the IPv4 and the IPv6 addresses. A failure in one of them ends the call, so a partial list is
 * not returned.
 */
#include "native/draxo/netplatform/interface_list.h"

#include "lib/rtnl/connection.h"

#include <map>
#include <string_view>

namespace korvel::core::netplatform {
namespace {

runtime::Error listError(const rtnl::Status& status, std::string_view what) {
  return runtime::Error::make(runtime::ErrorKind::other, std::string(what) + ": " + status.text);
}

}  // namespace

runtime::Result<std::vector<NetInterface>> listInterfaces() {
  auto opened = rtnl::Connection::open();
  if (!opened.ok()) return listError(opened.status, "rtnetlink");
  rtnl::Connection& rt = *opened.value;
  auto links = rt.links();
  if (!links.ok()) return listError(links.status, "links");
  std::vector<NetInterface> out;
  // Maps a kernel index to a position in out; positions stay valid when the vector grows, which
  // pointers would not.
  std::map<int, std::size_t> byIndex;
  for (const rtnl::Link& link : links.value) {
    byIndex[link.index] = out.size();
    out.push_back(NetInterface{static_cast<std::uint32_t>(link.index), link.name, link.up(), link.loopback(), {}});
  }
  for (netstack::IpVersion version : {netstack::IpVersion::v4, netstack::IpVersion::v6}) {
    auto addresses = rt.addresses(version);
    if (!addresses.ok()) return listError(addresses.status, "addresses");
    for (const rtnl::Address& a : addresses.value) {
      auto it = byIndex.find(a.index);
      // The dumps are separate, so an address may belong to an interface that appeared after the
      // links were read.
      if (it == byIndex.end()) continue;
      out[it->second].addresses.push_back(InterfaceAddress{a.local, a.prefixLength});
    }
  }
  return out;
}

}  // namespace korvel::core::netplatform
