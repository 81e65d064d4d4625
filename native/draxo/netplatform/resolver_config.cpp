/*
 * Turns resolver configuration text into name servers plus either a domain or a search list. A
 * file is first read under a size bound and then handed to the same parser. Parsing reports no
 * errors of its own: a line it cannot use is dropped.
 */
#include "native/draxo/netplatform/resolver_config.h"

#include "lib/text/split.h"
#include "native/draxo/netplatform/bounded_file.h"

namespace korvel::core::netplatform {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The returned views point into `line`, so they are valid only as long as the text behind it.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    const auto start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

}  // namespace

ResolverConfig parseResolverConfig(std::string_view text) {
  ResolverConfig config;
  for (const auto line : text::split(text, '\n')) {
    if (!line.empty() && (line.front() == '#' || line.front() == ';')) continue;
    const auto w = words(line);
    if (w.size() < 2) continue;
    if (w[0] == "nameserver") {
      // An address that does not parse takes up no slot towards the server limit.
      const auto address = netstack::IpAddress::parseIgnoringZone(w[1]);
      if (address && config.servers.size() < resolverConfigMaxServers) config.servers.push_back(*address);
    } else if (w[0] == "domain") {
      config.domain = std::string(w[1]);
      config.search.clear();
    } else if (w[0] == "search") {
      // "domain a" followed by "search b c" leaves the domain empty and the list {b, c}.
      config.domain.clear();
      config.search.clear();
      for (std::size_t i = 1; i < w.size() && config.search.size() < resolverConfigMaxSearch; ++i) {
        config.search.emplace_back(w[i]);
      }
    }
  }
  return config;
}

runtime::Result<ResolverConfig> readResolverConfig(const std::string& path) {
  auto text = readBoundedFile(path, resolverConfigMaxBytes);
  if (!text) return text.error();
  return parseResolverConfig(*text);
}

}  // namespace korvel::core::netplatform
