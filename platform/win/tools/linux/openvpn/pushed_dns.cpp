/*
 * Picks the DNS servers and domains out of the environment openvpn reports, in the order of its
 * entries. pushedDns sorts the entries by the shape of their names, and take hands each value to
 * the shared tunnel DNS checks, which accept or refuse it. Entries of other names are passed over
 * without a word.
 */
#include "platform/win/tools/linux/openvpn/pushed_dns.h"

#include <string_view>

#include "lib/text/split.h"
#include "lib/text/trim.h"

namespace korvel::platform::win::tools {

namespace {

// At least one digit is required: "foreign_option_1" matches, the bare "foreign_option_" does not.
bool digitsBetween(std::string_view text, std::string_view prefix, std::string_view suffix) {
  if (!text.starts_with(prefix) || !text.ends_with(suffix) || text.size() <= prefix.size() + suffix.size()) return false;
  const auto middle = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
  for (const char c : middle) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool isServerAddressName(std::string_view name) {
  // dns_server_<n>_address_<m>
  constexpr std::string_view prefix = "dns_server_";
  if (!name.starts_with(prefix)) return false;
  const auto rest = name.substr(prefix.size());
  const auto cut = rest.find("_address_");
  if (cut == std::string_view::npos || cut == 0) return false;
  // For dns_server_1_address_2 the rest is "1_address_2" and cut is 1; the first call checks the
  // 1, the second the 2.
  return digitsBetween(rest, "", rest.substr(cut)) && digitsBetween(rest.substr(cut), "_address_", "");
}

void take(PushedDns& out, bool server, std::string_view value) {
  value = text::trim(value);
  const bool ok = server ? addTunnelDnsServer(out.dns, value) : addTunnelDnsDomain(out.dns, value);
  if (!ok) out.refused.emplace_back(value);
}

}  // namespace

PushedDns pushedDns(const std::vector<std::string>& environment) {
  PushedDns out;
  for (const std::string& entry : environment) {
    const auto equals = entry.find('=');
    if (equals == std::string::npos) continue;
    const std::string_view name = std::string_view(entry).substr(0, equals);
    const std::string_view value = std::string_view(entry).substr(equals + 1);
    if (digitsBetween(name, "foreign_option_", "")) {
      std::vector<std::string_view> words;
      for (const auto word : text::split(value, ' ')) {
        if (!word.empty()) words.push_back(word);
      }
      // Other options, and values with more or fewer words, are not DNS entries and so do not
      // count as refused.
      if (words.size() != 3 || words[0] != "dhcp-option") continue;
      if (words[1] == "DNS" || words[1] == "DNS6") take(out, true, words[2]);
      if (words[1] == "DOMAIN" || words[1] == "DOMAIN-SEARCH") take(out, false, words[2]);
    } else if (isServerAddressName(name)) {
      take(out, true, value);
    } else if (digitsBetween(name, "dns_search_domain_", "")) {
      take(out, false, value);
    }
  }
  return out;
}

}  // namespace korvel::platform::win::tools
