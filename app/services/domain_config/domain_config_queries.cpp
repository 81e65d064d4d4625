#include "app/services/domain_config/domain_config_queries.h"

#include <algorithm>

#include "app/services/api_base/api_bases.h"
#include "app/services/domain_config/host_names.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app::domain_queries {
namespace {

using Role = DomainEntry::Role;

bool ownSiteRole(const DomainEntry& e) { return e.role == Role::siteMirror || e.role == Role::mailLinks; }

void addUnique(std::vector<std::string>& list, std::string item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

}  // namespace

std::vector<DomainEntry> ordered(const DomainConfigDocument* document) {
  std::vector<DomainEntry> usable;
  if (!document) return usable;
  for (const DomainEntry& e : document->entries) {
    if (e.usable()) usable.push_back(e);
  }
  std::stable_sort(usable.begin(), usable.end(), [](const DomainEntry& a, const DomainEntry& b) {
    if (a.blocked() != b.blocked()) return !a.blocked();
    return a.priority < b.priority;
  });
  return usable;
}

std::vector<std::string> apiBases(const DomainConfigDocument* document) {
  std::vector<std::string> bases;
  for (const DomainEntry& e : ordered(document)) {
    if (e.isWildcard()) continue;
    if (e.role == Role::api) bases.push_back("https://" + e.host + e.apiPath.value_or("/api"));
    if (e.role == Role::siteMirror) bases.push_back("https://" + e.host + e.apiPath.value_or("/__api/api"));
  }
  return bases;
}

std::vector<std::string> siteMirrors(const DomainConfigDocument* document) {
  std::vector<std::string> origins;
  for (const DomainEntry& e : ordered(document)) {
    if (!e.isWildcard() && e.role == Role::siteMirror) origins.push_back("https://" + e.host);
  }
  return origins;
}

std::vector<std::string> doorHosts(const DomainConfigDocument* document) {
  std::vector<std::string> hosts;
  for (const DomainEntry& e : ordered(document)) {
    if (!e.isWildcard() && e.role == Role::door) hosts.push_back(e.host);
  }
  return hosts;
}

std::vector<std::string> ownSiteOrigins(const DomainConfigDocument* document) {
  std::vector<std::string> origins;
  for (const DomainEntry& e : ordered(document)) {
    if (!ownSiteRole(e)) continue;
    std::string base;
    if (e.isWildcard()) {
      base = std::string(e.domain());
    } else {
      addUnique(origins, "https://" + e.host);
      base = std::string(withoutWwwPrefix(e.host));
    }
    addUnique(origins, "https://" + base);
    addUnique(origins, "https://www." + base);
    addUnique(origins, "https://ww." + base);
  }
  return origins;
}

bool isBlockedHost(const DomainConfigDocument* document, std::string_view host) {
  if (!document) return false;
  const std::string name = text::asciiLower(host);
  for (const DomainEntry& e : document->entries) {
    if (!e.usable() || !e.blocked()) continue;
    if (e.isWildcard() ? isSubdomainOf(name, e.domain()) : name == e.host) return true;
  }
  return false;
}

std::vector<std::string> demoteBlocked(const DomainConfigDocument* document, std::vector<std::string> urls) {
  if (!document) return urls;
  std::stable_partition(urls.begin(), urls.end(),
                        [document](const std::string& url) { return !isBlockedHost(document, hostOf(url)); });
  return urls;
}

bool isOwnSiteHost(const DomainConfigDocument* document, std::string_view host) {
  if (!document) return false;
  const std::string name = text::trimmedAsciiLower(host);
  if (name.empty() || !DomainConfigDocument::validHost(name)) return false;
  const std::string_view shortName = withoutWwwPrefix(name);
  for (const DomainEntry& e : document->entries) {
    if (!e.usable() || !ownSiteRole(e)) continue;
    if (e.isWildcard()) {
      const std::string_view d = e.domain();
      if (name == d || shortName == d || isSubdomainOf(name, d) || isSubdomainOf(shortName, d)) return true;
    } else if (name == e.host || shortName == withoutWwwPrefix(e.host)) {
      return true;
    }
  }
  return false;
}

bool isControlPlaneDomain(const DomainConfigDocument* document, std::string_view host) {
  if (!document) return false;
  const std::string name = text::trimmedAsciiLower(host);
  if (name.empty()) return false;
  for (const DomainEntry& e : document->entries) {
    if (!e.usable()) continue;
    const std::string_view h = e.domain();
    const std::string_view h2 = withoutWwwPrefix(h);
    for (std::string_view d : {h, h2}) {
      if (name == d || isSubdomainOf(name, d) || isSubdomainOf(d, name)) return true;
    }
  }
  return false;
}

}  // namespace korvel::app::domain_queries
