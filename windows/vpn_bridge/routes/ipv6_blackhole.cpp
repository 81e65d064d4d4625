#include "windows/vpn_bridge/routes/ipv6_blackhole.h"

#include "platform/win/errors/win32_error.h"
#include "windows/vpn_bridge/routes/interface_lookup.h"
#include "windows/vpn_bridge/routes/interface_routes.h"

namespace korvel::runner::routes {

namespace pw = platform::win;

namespace {

constexpr const char* kIpv6Default = "::/0";

}  // namespace

bool Ipv6Blackhole::BlockIpv6ViaLoopback(pw::IpHelperPort& ip, const CancelCheck& cancelled) {
  if (cancelled && cancelled()) return false;
  if (ipv6BlackholeSet) return true;
  const pw::InterfaceLuid loopback = FindLoopbackInterface(ip);
  if (cancelled) {
    if (loopback == 0) return false;
    const auto index = ip.luidToIndex(loopback);
    if (!index.ok() || index.value == 0) return false;
    ipv6BlackholeInterface = loopback;
  }
  std::uint32_t result = code(pw::Win32Error::notFound);
  bool created = false;
  if (loopback != 0) result = AddIpv6InterfaceRoute(ip, loopback, kIpv6Default, 1, &created);
  if (result != 0) return false;
  if (cancelled) {
    ipv6BlackholeSet = created;
  } else {
    ipv6BlackholeSet = true;
  }
  return true;
}

bool Ipv6Blackhole::RemoveIpv6Blackhole(pw::IpHelperPort& ip) {
  if (!ipv6BlackholeSet) return true;
  pw::InterfaceLuid loopback = ipv6BlackholeInterface;
  if (loopback != 0) {
    const auto index = ip.luidToIndex(loopback);
    if (!index.ok() || index.value == 0) return false;
  } else {
    loopback = FindLoopbackInterface(ip);
    if (loopback == 0) return false;
  }
  if (DeleteIpv6InterfaceRoute(ip, loopback, kIpv6Default) != 0) return false;
  ipv6BlackholeInterface = 0;
  ipv6BlackholeSet = false;
  return true;
}

}  // namespace korvel::runner::routes
