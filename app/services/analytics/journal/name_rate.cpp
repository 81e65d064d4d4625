#include "app/services/analytics/journal/name_rate.h"

namespace korvel::app {

bool NameRate::take(std::string_view name, std::int64_t nowMs, std::int64_t limit) {
  if (limit <= 0) return true;
  const std::int64_t minute = nowMs >= 0 ? nowMs / kMinuteMs : (nowMs - kMinuteMs + 1) / kMinuteMs;
  auto it = _names.find(std::string(name));
  if (it == _names.end() || it->second.minute != minute) {
    if (_names.size() > kMaximumNames) {
      _names.clear();
      it = _names.end();
    }
    if (it == _names.end()) it = _names.emplace(std::string(name), Count{}).first;
    it->second = Count{.minute = minute, .count = 0};
  }
  ++it->second.count;
  return it->second.count <= limit;
}

}  // namespace korvel::app
