#include "app/services/quality/connection_check/connection_check_settings.h"

#include <cstdlib>

#include "lib/text/split.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// The non-empty, trimmed items of a comma-separated variable; none when it names none.
std::vector<std::string> listVariable(const char* name) {
  std::vector<std::string> out;
  const char* value = std::getenv(name);
  if (value == nullptr) return out;
  for (std::string_view item : text::split(value, ',')) {
    const std::string_view trimmed = text::trim(item);
    if (!trimmed.empty()) out.emplace_back(trimmed);
  }
  return out;
}

}  // namespace

std::vector<std::string> ConnectionCheckSettings::traceUrls() const {
  std::vector<std::string> out;
  for (const std::string& host : traceHosts) out.push_back(traceScheme + "://" + host + kTracePath);
  return out;
}

ConnectionCheckSettings ConnectionCheckSettings::fromEnvironment() {
  ConnectionCheckSettings out;
  if (std::vector<std::string> hosts = listVariable(kPublicDnsHostsVariable); !hosts.empty()) {
    out.publicDnsHosts = std::move(hosts);
  }
  if (std::vector<std::string> hosts = listVariable(kTraceHostsVariable); !hosts.empty()) out.traceHosts = std::move(hosts);
  if (const char* scheme = std::getenv(kTraceSchemeVariable)) {
    const std::string_view value = text::trim(scheme);
    if (value == "http" || value == "https") out.traceScheme = std::string(value);
  }
  return out;
}

}  // namespace korvel::app
