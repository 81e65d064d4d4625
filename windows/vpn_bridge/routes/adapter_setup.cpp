/*
 * Tunes an adapter and gives it its IPv4 address through the IP helper port, answering Win32 codes
 * with 0 for success. Both functions start from what the system holds and change only what differs
 * from the request or is named in it.
 */
#include "windows/vpn_bridge/routes/adapter_setup.h"

#include "platform/win/errors/win32_error.h"

namespace korvel::runner::routes {

namespace pw = platform::win;
using pw::Win32Error;

std::uint32_t SetInterfaceMtuAndMetric(pw::IpHelperPort& ip, pw::InterfaceLuid luid, std::uint32_t mtu,
                                       std::uint32_t metric) {
  auto entry = ip.ipInterfaceEntry(luid, pw::IpFamily::ipv4);
  if (!entry.ok()) return entry.error;
  entry.value.mtu = mtu;
  entry.value.useAutomaticMetric = false;
  entry.value.metric = metric;
  // Windows refuses an IPv4 entry with a site prefix length above 32, which the entry just read
  // may carry.
  entry.value.sitePrefixLength = 0;
  return ip.setIpInterfaceEntry(entry.value);
}

std::uint32_t SetInterfaceIpv4Address(pw::IpHelperPort& ip, pw::InterfaceLuid luid, std::string_view address,
                                      std::uint8_t prefixLength) {
  const auto wanted = netstack::IpAddress::parse(address);
  // Checked before any deletion, so a bad request leaves the present addresses alone.
  if (!wanted || !wanted->isV4() || prefixLength > 32) return code(Win32Error::invalidParameter);
  bool present = false;
  if (const auto table = ip.unicastAddressTable(pw::IpFamily::ipv4); table.ok()) {
    for (const auto& row : table.value) {
      if (row.luid != luid) continue;
      if (row.address == *wanted && row.onLinkPrefixLength == prefixLength) {
        present = true;
      } else {
        ip.deleteUnicastAddress(row);
      }
    }
  }
  if (present) return 0;
  const std::uint32_t result = ip.createUnicastAddress(
      {.luid = luid, .address = *wanted, .onLinkPrefixLength = prefixLength, .dadState = pw::DadState::preferred});
  // Reached also when the table could not be read, so the address may exist already.
  return result == code(Win32Error::objectAlreadyExists) ? 0 : result;
}

}  // namespace korvel::runner::routes
