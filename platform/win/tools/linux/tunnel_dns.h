#pragma once

// The DNS a tunnel brings, put in force by the stand-ins while the tunnel runs, as the Windows
// tools set their adapter's DNS: the name servers (IPv4 or IPv6) and search domains go to the
// system resolver of the network namespace (platform/win/dns/namespace_resolver.h:
// resolved's settings of the link, else the namespace's own resolv.conf with the earlier
// file in a crash journal), and the earlier state comes back when the tunnel ends. Texts from
// a configuration or a server are data: an entry that is neither an address nor a DNS name is
// refused here, before anything is written.
//
//   TunnelDns dns;
//   if (!addTunnelDnsEntry(dns, "10.8.0.1") || !addTunnelDnsEntry(dns, "corp.example")) ...
//   applyTunnelDns(TunnelDnsPlace::fromEnvironment(), "KorvelVPN", dns);   // "" or the reason
//   restoreTunnelDns(TunnelDnsPlace::fromEnvironment(), "KorvelVPN");
//
// Where the namespace has neither form (no resolved, no resolv.conf of its own), nothing is
// changed and applying says so in TunnelDnsResult::skipped; the tunnel runs without it.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform::win::tools {

struct TunnelDns {
  std::vector<std::string> servers;  // addresses in their usual notation
  std::vector<std::string> domains;
  bool empty() const { return servers.empty() && domains.empty(); }
};

// An address becomes a server, a DNS name (a trailing dot dropped) a domain, each once; false
// for anything else.
bool addTunnelDnsServer(TunnelDns& dns, std::string_view text);
bool addTunnelDnsDomain(TunnelDns& dns, std::string_view text);
bool addTunnelDnsEntry(TunnelDns& dns, std::string_view text);

// Where the journal of the resolv.conf form lies: KORVEL_TOOL_STATE_FOLDER, else
// /var/lib/korvelvpn. The same for every stand-in, so that any of them puts back what another
// left after a crash.
struct TunnelDnsPlace {
  std::filesystem::path journalFolder = "/var/lib/korvelvpn";
  static TunnelDnsPlace fromEnvironment();
};

struct TunnelDnsResult {
  std::string failure;   // empty on success
  std::string skipped;   // why nothing was changed, when nothing was
};

// Puts `dns` in force for the link (an empty one changes nothing but putting back a leftover).
TunnelDnsResult applyTunnelDns(const TunnelDnsPlace& place, const std::string& link, const TunnelDns& dns);
// Puts back what was there before; also what a crashed stand-in left. Empty, or the reason.
std::string restoreTunnelDns(const TunnelDnsPlace& place, const std::string& link);

}  // namespace korvel::platform::win::tools
