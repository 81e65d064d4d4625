/*
 * Converts between the comma-separated texts of a DNS settings record and lists of their entries.
 * Both parsers skip empty entries but refuse the whole text if one entry is malformed, so a caller
 * never gets a partial list.
 */
#include "platform/win/dns/name_server_list.h"

#include <algorithm>

#include "lib/text/dns_name.h"
#include "lib/text/split.h"
#include "lib/text/trim.h"
#include "platform/toolkit/io/net/ip_address.h"

namespace korvel::platform::win {

std::optional<std::vector<std::string>> parseNameServers(std::string_view text) {
  std::string commas(text);
  std::replace(commas.begin(), commas.end(), ' ', ',');
  std::vector<std::string> servers;
  for (const auto piece : text::split(commas, ',')) {
    const auto entry = text::trim(piece);
    if (entry.empty()) continue;
    const auto address = toolkit::io::net::IpAddress::parse(entry);
    if (!address || !address->isV4()) return std::nullopt;
    servers.push_back(address->toString());
  }
  return servers;
}

std::string joinNameServers(const std::vector<std::string>& servers) {
  std::string joined;
  for (const auto& server : servers) {
    if (!joined.empty()) joined += ',';
    joined += server;
  }
  return joined;
}

std::optional<std::vector<std::string>> parseSearchList(std::string_view text) {
  std::vector<std::string> suffixes;
  for (const auto piece : text::split(text, ',')) {
    auto entry = text::trim(piece);
    if (entry.empty()) continue;
    // "corp.example." is stored as "corp.example", so both spellings yield the same suffix.
    if (entry.back() == '.') entry.remove_suffix(1);
    if (!text::isDnsName(entry, text::DnsLetters::anyCase)) return std::nullopt;
    suffixes.emplace_back(entry);
  }
  return suffixes;
}

}  // namespace korvel::platform::win
