/*
 * Sorts the entries of a WireGuard configuration into the text handed to the device and the values
 * the tools apply themselves. readWireGuardSetup makes one pass over the entries, with prefixList
 * and dnsList parsing the comma-separated values; AllowedIPs and Endpoint go both ways, into the
 * device text as written and into the setup parsed. The first value that does not parse ends the
 * pass with an error, so a caller gets a complete setup or none. routesForAllowedIps is a later,
 * separate step on the parsed AllowedIPs.
 */
#include "platform/win/tools/linux/wireguard/wireguard_setup.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "lib/netif/program_socket_mark.h"
#include "lib/text/split.h"
#include "lib/text/trim.h"
#include "lib/wgconf/config_text.h"
#include "lib/wgconf/endpoint.h"

namespace korvel::platform::win::tools {

namespace {

using runtime::Error;
using runtime::ErrorKind;
using wgconf::Section;

// The keys the device takes from the file; the rest (Address, DNS, MTU, Table, the hooks) are
// the tools'. The device's mark is always the program's, never the file's.
constexpr std::array<std::string_view, 2> kDeviceInterfaceKeys = {"privatekey", "listenport"};
constexpr std::array<std::string_view, 5> kDevicePeerKeys = {"publickey", "presharedkey", "allowedips", "endpoint",
                                                             "persistentkeepalive"};

// The keys as the tools write them.
std::string_view spelling(std::string_view key) {
  // The final return takes whatever is left, so a key added to the arrays above needs its own line
  // here, or it would be written as PersistentKeepalive.
  if (key == "privatekey") return "PrivateKey";
  if (key == "listenport") return "ListenPort";
  if (key == "publickey") return "PublicKey";
  if (key == "presharedkey") return "PresharedKey";
  if (key == "allowedips") return "AllowedIPs";
  if (key == "endpoint") return "Endpoint";
  return "PersistentKeepalive";
}

bool among(std::string_view key, auto const& keys) { return std::find(keys.begin(), keys.end(), key) != keys.end(); }

Error invalid(std::string_view key, std::string_view value, std::string_view why) {
  return Error::make(ErrorKind::invalidArgument,
                     std::string(key) + ": " + std::string(why) + " \"" + std::string(value) + "\"");
}

// "10.0.0.2/32, fd00::2" -> the prefixes; a bare address is a host.
runtime::Result<std::vector<netstack::IpPrefix>> prefixList(std::string_view key, std::string_view value) {
  std::vector<netstack::IpPrefix> prefixes;
  for (std::string_view piece : text::split(value, ',')) {
    piece = text::trim(piece);
    if (piece.empty()) continue;
    if (piece.find('/') == std::string_view::npos) {
      const auto address = netstack::IpAddress::parse(piece);
      if (!address) return invalid(key, piece, "invalid address");
      // size() counts bytes: 4 * 8 = 32 for IPv4, 16 * 8 = 128 for IPv6.
      prefixes.push_back({*address, static_cast<std::uint8_t>(address->size() * 8)});
      continue;
    }
    auto prefix = netstack::IpPrefix::parse(piece);
    if (!prefix) return invalid(key, piece, "invalid prefix");
    prefixes.push_back(*prefix);
  }
  return prefixes;
}

// "10.66.0.1, fd66::1, corp.example": the addresses are name servers, the names search
// domains, as the WireGuard tools read the line.
runtime::Result<TunnelDns> dnsList(std::string_view value, TunnelDns dns) {
  for (std::string_view piece : text::split(value, ',')) {
    piece = text::trim(piece);
    if (piece.empty()) continue;
    if (!addTunnelDnsEntry(dns, piece)) return invalid("DNS", piece, "neither an address nor a domain");
  }
  return dns;
}

void addOnce(std::vector<netstack::IpPrefix>& list, const netstack::IpPrefix& prefix) {
  if (std::find(list.begin(), list.end(), prefix) == list.end()) list.push_back(prefix);
}

}  // namespace

runtime::Result<WireGuardSetup> readWireGuardSetup(std::string_view text) {
  const auto config = wgconf::readConfigText(text);
  if (!config) return Error::make(ErrorKind::invalidArgument, "the configuration is too large");
  if (config->first("privatekey", Section::interface) == nullptr) {
    return Error::make(ErrorKind::invalidArgument, "the configuration has no [Interface] PrivateKey");
  }
  WireGuardSetup setup;
  std::string interfaceLines;
  // One text per peer, indexed by the entry's peer number, which must stay below peerCount. A peer
  // without any device key still gets its [Peer] header at the end.
  std::vector<std::string> peerLines(config->peerCount);
  for (const wgconf::Entry& entry : config->entries) {
    if (entry.section == Section::interface) {
      // Keys that no branch matches, such as Table or the hooks, are dropped without an error.
      if (among(entry.key, kDeviceInterfaceKeys)) {
        interfaceLines += std::string(spelling(entry.key)) + " = " + std::string(entry.value) + "\n";
      } else if (entry.key == "address") {
        auto prefixes = prefixList("Address", entry.value);
        if (!prefixes) return prefixes.error();
        for (const auto& prefix : *prefixes) addOnce(setup.addresses, prefix);
      } else if (entry.key == "dns") {
        // The entries so far are moved in and come back extended, so several DNS lines add up.
        auto dns = dnsList(entry.value, std::move(setup.dns));
        if (!dns) return dns.error();
        setup.dns = std::move(*dns);
      } else if (entry.key == "mtu") {
        unsigned mtu = 0;
        const auto* end = entry.value.data() + entry.value.size();
        const auto parsed = std::from_chars(entry.value.data(), end, mtu);
        // from_chars takes digits only, and the parse must reach the end of the value: "1420x"
        // stops at the x and is refused, as are an empty value and 575. A repeated MTU line
        // replaces the earlier one.
        if (parsed.ec != std::errc() || parsed.ptr != end || mtu < 576 || mtu > 65535) {
          return invalid("MTU", entry.value, "invalid MTU");
        }
        setup.mtu = mtu;
      }
    } else if (entry.section == Section::peer && among(entry.key, kDevicePeerKeys)) {
      peerLines[entry.peer] += std::string(spelling(entry.key)) + " = " + std::string(entry.value) + "\n";
      if (entry.key == "allowedips") {
        auto prefixes = prefixList("AllowedIPs", entry.value);
        if (!prefixes) return prefixes.error();
        for (const auto& prefix : *prefixes) addOnce(setup.allowedIps, prefix.masked());
      } else if (entry.key == "endpoint") {
        const auto parts = wgconf::splitEndpoint(entry.value);
        if (!parts || parts->port.empty()) return invalid("Endpoint", entry.value, "invalid endpoint");
        setup.endpointHosts.emplace_back(parts->host);
      }
    }
  }
  // Written after the pass, once; a FwMark in the file matches no branch above and so never
  // competes with this line.
  interfaceLines += "FwMark = " + std::to_string(netif::kProgramSocketMark) + "\n";
  setup.deviceText = "[Interface]\n" + interfaceLines;
  for (const std::string& lines : peerLines) setup.deviceText += "[Peer]\n" + lines;
  return setup;
}

std::vector<netstack::IpPrefix> routesForAllowedIps(const std::vector<netstack::IpPrefix>& allowedIps) {
  std::vector<netstack::IpPrefix> routes;
  for (const netstack::IpPrefix& prefix : allowedIps) {
    if (prefix.length != 0) {
      addOnce(routes, prefix.masked());
      continue;
    }
    const netstack::IpAddress any = prefix.address;
    if (any.isV4()) {
      addOnce(routes, {netstack::IpAddress::v4(0, 0, 0, 0), 1});
      addOnce(routes, {netstack::IpAddress::v4(128, 0, 0, 0), 1});
    } else {
      addOnce(routes, {*netstack::IpAddress::parse("::"), 1});
      addOnce(routes, {*netstack::IpAddress::parse("8000::"), 1});
    }
  }
  return routes;
}

}  // namespace korvel::platform::win::tools
