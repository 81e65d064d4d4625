#include "native/draxo/split/smart/fallback_memory.h"
#include "native/draxo/localnet/local_names.h"

#include "lib/runtime/conn_address.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "native/draxo/split/smart/smart_split.h"

#include <mutex>

namespace korvel::core::split {
namespace {

std::string addressKey(std::string_view ip) {
  if (auto literal = runtime::parseIpLiteral(ip)) return "ip:" + runtime::unmapAddress(*literal).to_string();
  return "ip:" + std::string(ip);
}

}  // namespace

std::string fallbackKey(std::string_view host, std::string_view ip) {
  std::string name = localnet::normalizeName(host);
  if (!name.empty() && !runtime::parseIpLiteral(name)) return "host:" + name;
  return addressKey(ip);
}

void fallbackMemory::mark(std::string_view host, std::string_view ip) {
  const time::MonoTime until = _clock.now() + kSmartSplitFallbackTTL;
  std::unique_lock lock(_mu);
  _until[fallbackKey(host, ip)] = until;
  _until[addressKey(ip)] = until;
}

bool fallbackMemory::holds(std::string_view host, std::string_view ip) const {
  const time::MonoTime now = _clock.now();
  std::shared_lock lock(_mu);
  for (const std::string& key : {fallbackKey(host, ip), addressKey(ip)}) {
    auto it = _until.find(key);
    if (it != _until.end() && now < it->second) return true;
  }
  return false;
}

}  // namespace korvel::core::split
