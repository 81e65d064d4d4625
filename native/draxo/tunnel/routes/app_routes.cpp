#include "native/draxo/tunnel/routes/app_routes.h"

#include "lib/crypto/bytes.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "native/draxo/core/wire/strict_json.h"

#include <algorithm>
#include <vector>

namespace korvel::core::tunnel {

namespace {

constexpr std::size_t kMaxExitIdDigits = 18;
constexpr int kProtocolTcp = 6;
constexpr int kProtocolUdp = 17;

runtime::Error tooManyRoutes() {
  return runtime::Error::make(runtime::ErrorKind::invalidArgument, "too many app routes");
}

runtime::Error invalidRoute() {
  return runtime::Error::make(runtime::ErrorKind::invalidArgument, "invalid app route");
}

// The owner service's answer, split at commas, each part trimmed.
std::vector<std::string_view> ownerIds(std::string_view answer) {
  std::vector<std::string_view> out;
  while (true) {
    const auto comma = answer.find(',');
    out.push_back(text::trim(answer.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    answer.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace

std::string normalizeOwner(std::string_view owner) {
  std::string out = text::asciiLower(owner);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

bool validAppRoute(std::string_view route) {
  if (route == "direct") return true;
  if (route.empty() || route.size() > kMaxExitIdDigits || route.front() == '0') return false;
  return std::all_of(route.begin(), route.end(), [](char c) { return c >= '0' && c <= '9'; });
}

runtime::Result<std::shared_ptr<AppRoutes>> parseAppRoutes(std::string_view text, OwnerResolver owner,
                                                           const time::Clock& clock) {
  const std::string_view trimmed = text::trim(text);
  if (trimmed.empty() || trimmed == "{}" || !owner) return std::shared_ptr<AppRoutes>();
  if (trimmed.size() > kMaxAppRoutesText) return invalidRoute();
  auto document = draxo::strictDocument(crypto::asBytes(trimmed));
  if (!document) return document.error();
  if (!document->is_object()) return invalidRoute();
  if (document->size() > kMaxAppRoutes) return tooManyRoutes();
  std::map<std::string, std::string> exits;
  for (const auto& [key, value] : document->items()) {
    if (key.empty() || key.size() > kMaxAppIdBytes || !value.is_string()) return invalidRoute();
    const auto& route = value.get_ref<const std::string&>();
    if (!validAppRoute(route)) return invalidRoute();
    exits[normalizeOwner(key)] = route;
  }
  if (exits.empty()) return std::shared_ptr<AppRoutes>();
  return std::make_shared<AppRoutes>(std::move(exits), std::move(owner), clock);
}

AppRoutes::AppRoutes(std::map<std::string, std::string> exits, OwnerResolver owner, const time::Clock& clock)
    : _exits(std::move(exits)), _owner(std::move(owner)), _clock(clock) {}

std::string AppRoutes::routeOf(std::string_view app) const {
  auto it = _exits.find(normalizeOwner(app));
  return it == _exits.end() ? std::string() : it->second;
}

std::string AppRoutes::hintFor(const FlowSource& source) {
  {
    std::lock_guard lock(_mu);
    auto it = _recent.find(source);
    if (it != _recent.end() && _clock.now() - it->second.at < ownerCacheTTL) return it->second.hint;
  }
  _counters->lookups.fetch_add(1, std::memory_order_relaxed);
  // The look-up reads the system's socket tables: never under the lock.
  const std::string answer = _owner(source.udp ? kProtocolUdp : kProtocolTcp, source.source, source.sourcePort,
                                    source.destination, source.destinationPort);
  std::string hint;
  for (std::string_view id : ownerIds(answer)) {
    if (id.empty()) continue;
    hint = routeOf(id);
    if (!hint.empty()) break;
  }
  const time::MonoTime now = _clock.now();
  std::lock_guard lock(_mu);
  if (_recent.size() > kRecentOwnersLimit) {
    std::erase_if(_recent, [now](const auto& entry) { return now - entry.second.at >= ownerCacheTTL; });
    if (_recent.size() > kRecentOwnersLimit) _recent.clear();
  }
  _recent[source] = RecentOwner{hint, now};
  return hint;
}

void AppRoutes::forget(const FlowSource& source) {
  std::lock_guard lock(_mu);
  _recent.erase(source);
}

std::string AppRoutes::status() const {
  return "apps=" + std::to_string(_exits.size()) + " lookups=" + std::to_string(_counters->lookups.load()) +
         " hinted=" + std::to_string(_counters->hinted.load()) + " direct=" + std::to_string(_counters->direct.load()) +
         " fallback=" + std::to_string(_counters->fallback.load());
}

}  // namespace korvel::core::tunnel
