#include "app/features/nopay/doors/door/nopay_door_trust.h"

#include <algorithm>

#include "lib/text/ascii_case.h"
#include "lib/text/trimmed_lower.h"
#include "lib/text/url.h"

namespace korvel::app {

NopayDoorTrust::NopayDoorTrust(NopayDoorSettings settings, HostSupplier configuredHosts)
    : _settings(std::move(settings)), _configuredHosts(std::move(configuredHosts)) {}

bool NopayDoorTrust::isDnsLabel(std::string_view label) {
  if (label.empty() || label.size() > 63 || label.front() == '-') return false;
  return std::all_of(label.begin(), label.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

std::vector<std::string> NopayDoorTrust::configuredHosts() const {
  std::vector<std::string> out;
  if (!_configuredHosts) return out;
  for (const std::string& host : _configuredHosts()) {
    std::string h = text::trimmedAsciiLower(host);
    if (!h.empty()) out.push_back(std::move(h));
  }
  return out;
}

bool NopayDoorTrust::isParentDomainHost(std::string_view host) const {
  const std::vector<std::string> parents = _settings.parentDomains();
  for (std::size_t i = 0; i < parents.size(); ++i) {
    const std::string suffix = "." + text::asciiLower(parents[i]);
    if (parents[i].empty() || host.size() <= suffix.size() || !host.ends_with(suffix)) continue;
    // The first parent the host ends in decides.
    const std::string_view label = host.substr(0, host.size() - suffix.size());
    if (!isDnsLabel(label)) return false;
    if (parents[i] == _settings.apiDomain && label == "api") return false;
    return true;
  }
  return false;
}

bool NopayDoorTrust::isTrustedHost(std::string_view host) const {
  const std::string lower = text::asciiLower(host);
  if (lower.empty()) return false;
  const std::vector<std::string> configured = configuredHosts();
  if (std::find(configured.begin(), configured.end(), lower) != configured.end()) return true;
  return isParentDomainHost(lower);
}

bool NopayDoorTrust::isTrusted(const Door& door) const {
  if (!isTrustedHost(door.host)) return false;
  const std::optional<text::Url> url = text::Url::parse(door.base);
  if (!url || url->schemeLower() != "https" || !url->hasAuthority()) return false;
  if (url->userInfo() || url->query() || url->fragment()) return false;
  if (url->hostLower() != text::asciiLower(door.host)) return false;
  if (url->effectivePort() != 443) return false;
  std::string_view path = url->path();
  if (path.ends_with('/')) path.remove_suffix(1);
  return path == Door::kApiPath;
}

}  // namespace korvel::app
