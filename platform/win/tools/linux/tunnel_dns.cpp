/*
 * Collects a tunnel's DNS entries and puts them in force on the network namespace's resolver, or
 * takes them back. The add functions store only parsed, normalised values, and applyTunnelDns
 * relies on that, as it checks no entry again. Apply and restore each open the resolver anew, so
 * both need the same journal folder to find what the other left.
 */
#include "platform/win/tools/linux/tunnel_dns.h"

#include <net/if.h>

#include <algorithm>
#include <cstdlib>

#include "lib/netstack/ip/ip_address.h"
#include "platform/win/dns/name_server_list.h"
#include "platform/win/dns/namespace_resolver.h"
#include "platform/win/errors/win32_error.h"

namespace korvel::platform::win::tools {

namespace {

constexpr const char* kStateFolderVariable = "KORVEL_TOOL_STATE_FOLDER";

void addOnce(std::vector<std::string>& list, std::string item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

std::optional<NamespaceResolver> open(const TunnelDnsPlace& place) {
  return openNamespaceResolver({.journalFolder = place.journalFolder});
}

}  // namespace

bool addTunnelDnsServer(TunnelDns& dns, std::string_view text) {
  const auto address = netstack::IpAddress::parse(text);
  if (!address) return false;
  // Storing the parser's notation makes two spellings of one address count as one.
  addOnce(dns.servers, address->toString());
  return true;
}

bool addTunnelDnsDomain(TunnelDns& dns, std::string_view text) {
  // One name, checked as the DNS port checks a search list's suffixes.
  if (text.find(',') != std::string_view::npos) return false;
  // The parser takes a whole list, so besides the comma check the result must hold exactly one
  // suffix.
  const auto suffixes = parseSearchList(text);
  if (!suffixes || suffixes->size() != 1) return false;
  addOnce(dns.domains, suffixes->front());
  return true;
}

bool addTunnelDnsEntry(TunnelDns& dns, std::string_view text) {
  // The address is tried first, so a text that reads as one never becomes a domain.
  return addTunnelDnsServer(dns, text) || addTunnelDnsDomain(dns, text);
}

TunnelDnsPlace TunnelDnsPlace::fromEnvironment() {
  TunnelDnsPlace place;
  if (const char* value = std::getenv(kStateFolderVariable); value != nullptr && *value != '\0') {
    place.journalFolder = value;
  }
  return place;
}

TunnelDnsResult applyTunnelDns(const TunnelDnsPlace& place, const std::string& link, const TunnelDns& dns) {
  auto resolver = open(place);
  if (!resolver) {
    return {.skipped = "this network namespace has no resolver settings of its own: its DNS stays unchanged"};
  }
  // This comes after the open because opening alone puts back a leftover, which has to happen for
  // a tunnel without DNS too.
  if (dns.empty()) return {};
  const int index = static_cast<int>(::if_nametoindex(link.c_str()));
  if (index == 0) return {.failure = "no interface named " + link};
  const LinkDns lists{.servers = dns.servers, .domains = dns.domains};
  if (const auto result = resolver->resolver->apply(index, lists, {{index, lists, 1}}); result != 0) {
    return {.failure = "cannot set the tunnel's DNS: " + Win32ErrorText(result)};
  }
  return {};
}

std::string restoreTunnelDns(const TunnelDnsPlace& place, const std::string& link) {
  auto resolver = open(place);
  // Without a resolver applying changed nothing, so there is nothing to put back and this is a
  // success.
  if (!resolver) return {};
  const int index = static_cast<int>(::if_nametoindex(link.c_str()));
  // resolved forgets a link's settings with the link; the resolv.conf form needs no link.
  if (resolver->resolved && index == 0) return {};
  if (const auto result = resolver->resolver->apply(index, {}, {}); result != 0) {
    return "cannot put the earlier DNS back: " + Win32ErrorText(result);
  }
  return {};
}

}  // namespace korvel::platform::win::tools
