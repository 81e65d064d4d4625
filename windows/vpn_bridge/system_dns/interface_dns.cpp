#include "windows/vpn_bridge/system_dns/interface_dns.h"

#include "platform/win/errors/win32_error.h"
#include "windows/vpn_bridge/routes/interface_routes.h"

namespace korvel::runner::system_dns {

namespace pw = platform::win;
using pw::Win32Error;

bool InterfaceDns::available(pw::DnsFunction function) {
  std::call_once(_lookedUp, [this] {
    _canSet = _dns.lookUp(pw::DnsFunction::setInterfaceDnsSettings);
    _canGet = _dns.lookUp(pw::DnsFunction::getInterfaceDnsSettings);
  });
  return function == pw::DnsFunction::setInterfaceDnsSettings ? _canSet : _canGet;
}

std::uint32_t InterfaceDns::CallSetInterfaceDnsSettings(pw::InterfaceLuid luid, pw::InterfaceDnsSettings settings) {
  if (!available(pw::DnsFunction::setInterfaceDnsSettings)) return code(Win32Error::procNotFound);
  if (const auto guid = _ip.luidToGuid(luid); !guid.ok()) return guid.error;
  settings.version = 1;
  return _dns.setInterfaceDnsSettings(luid, settings);
}

std::uint32_t InterfaceDns::SetInterfaceNameServers(pw::InterfaceLuid luid, std::string_view servers) {
  return CallSetInterfaceDnsSettings(luid, {.flags = pw::kDnsSettingNameServer, .nameServer = std::string(servers)});
}

std::uint32_t InterfaceDns::SetInterfaceDnsServers(pw::InterfaceLuid luid, const std::vector<std::string>& servers) {
  std::string joined;
  for (const auto& server : servers) {
    const auto address = netstack::IpAddress::parse(server);
    if (!address || !address->isV4()) continue;
    if (!joined.empty()) joined += ',';
    joined += server;
  }
  if (joined.empty()) return code(Win32Error::invalidParameter);
  return SetInterfaceNameServers(luid, joined);
}

std::uint32_t InterfaceDns::SetInterfaceDomainAndSearchList(pw::InterfaceLuid luid, std::string_view domain,
                                                            std::string_view searchList) {
  return CallSetInterfaceDnsSettings(luid, {.flags = pw::kDnsSettingDomain | pw::kDnsSettingSearchList,
                                            .domain = std::string(domain),
                                            .searchList = std::string(searchList)});
}

std::uint32_t InterfaceDns::ClearInterfaceNameServers(pw::InterfaceLuid luid) {
  const std::uint32_t result = SetInterfaceNameServers(luid, "");
  return routes::ResultMeansGone(result) ? 0 : result;
}

std::uint32_t InterfaceDns::ClearInterfaceDomainAndSearchList(pw::InterfaceLuid luid) {
  const std::uint32_t result = SetInterfaceDomainAndSearchList(luid, "", "");
  return routes::ResultMeansGone(result) ? 0 : result;
}

std::optional<std::string> InterfaceDns::ReadInterfaceNameServers(pw::InterfaceLuid luid) {
  if (!available(pw::DnsFunction::getInterfaceDnsSettings)) return std::nullopt;
  pw::InterfaceDnsSettings settings;
  if (_dns.getInterfaceDnsSettings(luid, settings) != 0) return std::nullopt;
  return settings.nameServer;
}

}  // namespace korvel::runner::system_dns
