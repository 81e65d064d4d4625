#include "app/services/connection/vpn_connection_history.h"

#include <algorithm>

#include "app/services/connection/my_vpn.h"
#include "app/services/preferences/preferences.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;

namespace {

constexpr std::int64_t kPlaceholder = 1;

std::int64_t wallMillisNow() {
  const async::Executor* ex = async::Executor::current();
  return time::toUnixMillis(ex ? ex->clock().wallNow() : time::SystemClock::instance().wallNow());
}

// A stored time: an integer above 0.
std::optional<std::int64_t> storedTime(const json::Json& value) {
  if (value.is_number_unsigned()) {
    const std::uint64_t n = value.get<std::uint64_t>();
    if (n > 0 && n <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(n);
    return std::nullopt;
  }
  if (value.is_number_integer()) {
    const std::int64_t n = value.get<std::int64_t>();
    if (n > 0) return n;
  }
  return std::nullopt;
}

Task<> writeTask(std::string text) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_await prefs->setString(VpnConnectionHistory::kPreferenceKey, std::move(text));
  } catch (...) {
    // A failed write is ignored: the next record writes the whole map again.
  }
}

}  // namespace

VpnConnectionHistory& VpnConnectionHistory::instance() {
  static auto* history = new VpnConnectionHistory;  // created on first use, never freed
  return *history;
}

Future<void> VpnConnectionHistory::load() {
  if (_loaded) return async::makeReadyFuture();
  if (!_loading) _loading = loadTask(_generation).future();
  return *_loading;
}

Task<> VpnConnectionHistory::loadTask(std::uint64_t generation) {
  std::vector<std::pair<std::string, std::int64_t>> read;
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::optional<std::string> text = prefs->getString(kPreferenceKey);
    if (text && text->size() <= kMaxStoredBytes) {
      const json::Result<json::Json> parsed = json::parseStrict(*text);
      if (parsed && parsed.value().is_object()) {
        for (const auto& [key, value] : parsed.value().items()) {
          if (const std::optional<std::int64_t> at = storedTime(value)) read.emplace_back(key, *at);
        }
      }
    }
    const std::optional<std::string> active = prefs->getString(MyVPN::kActiveServiceIdKey);
    if (active && !active->empty() &&
        std::none_of(read.begin(), read.end(), [&](const auto& entry) { return entry.first == *active; })) {
      read.emplace_back(*active, kPlaceholder);
    }
  } catch (...) {
    // An unreadable history reads as an empty one.
  }
  if (generation != _generation) co_return;
  // A record that came in meanwhile waited for this load, so nothing is overwritten here.
  _connectedAt = std::move(read);
  _loaded = true;
}

Future<void> VpnConnectionHistory::recordConnected(std::string serviceId) {
  if (serviceId.empty()) return async::makeReadyFuture();
  return recordTask(std::move(serviceId)).future();
}

Task<> VpnConnectionHistory::recordTask(std::string serviceId) {
  const std::uint64_t generation = _generation;
  co_await load();
  if (generation != _generation) co_return;
  std::int64_t stamp = wallMillisNow();
  if (const std::optional<std::int64_t> latest = newest(); latest && *latest >= stamp) stamp = *latest + 1;
  auto it = std::find_if(_connectedAt.begin(), _connectedAt.end(),
                         [&](const auto& entry) { return entry.first == serviceId; });
  if (it != _connectedAt.end()) {
    it->second = stamp;
  } else {
    _connectedAt.emplace_back(serviceId, stamp);
  }
  notifyListeners();
  json::Json map = json::Json::object();
  for (const auto& [id, at] : _connectedAt) map[id] = at;
  std::string text = json::writeCompact(map, json::Utf8Policy::ReplaceInvalid).value();
  const Future<void> written = _writing->add([text = std::move(text)] { return writeTask(text); });
  co_await written;
}

std::optional<std::int64_t> VpnConnectionHistory::newest() const {
  std::optional<std::int64_t> latest;
  for (const auto& entry : _connectedAt) {
    if (!latest || entry.second > *latest) latest = entry.second;
  }
  return latest;
}

std::optional<std::int64_t> VpnConnectionHistory::connectedAtMs(const std::string& serviceId) const {
  for (const auto& [id, at] : _connectedAt) {
    if (id == serviceId) return at;
  }
  return std::nullopt;
}

std::optional<std::string> VpnConnectionHistory::lastConnectedServiceId() const {
  std::optional<std::pair<std::string, std::int64_t>> best;
  for (const auto& entry : _connectedAt) {
    if (entry.second > 0 && (!best || entry.second > best->second)) best = entry;
  }
  if (!best) return std::nullopt;
  return best->first;
}

std::optional<time::WallTime> VpnConnectionHistory::lastConnectedAt() const {
  const std::optional<std::int64_t> latest = newest();
  if (!latest || *latest <= kPlaceholder) return std::nullopt;
  return time::fromUnixMillis(*latest);
}

ActiveServiceList VpnConnectionHistory::sorted(const ActiveServiceList& services,
                                               const std::optional<std::string>& preferredId) const {
  const std::optional<std::string> preferred = preferredId && !preferredId->empty() ? preferredId : std::nullopt;
  ActiveServiceList out = services;
  std::stable_sort(out.begin(), out.end(), [&](const ActiveServicePtr& a, const ActiveServicePtr& b) {
    const bool aFirst = preferred && a->id() == *preferred;
    const bool bFirst = preferred && b->id() == *preferred;
    if (aFirst != bFirst) return aFirst;
    return connectedAtMs(a->id()).value_or(0) > connectedAtMs(b->id()).value_or(0);
  });
  return out;
}

void VpnConnectionHistory::reset() {
  ++_generation;
  _connectedAt.clear();
  _loaded = false;
  _loading.reset();
  _writing = std::make_unique<async::SerialQueue>();
}

}  // namespace korvel::app
