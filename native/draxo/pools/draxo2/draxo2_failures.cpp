#include "native/draxo/pools/draxo2/draxo2_failures.h"

namespace korvel::core::pools {

void draxo2FailureMemory::record(const std::string& key, time::MonoTime now) {
  std::lock_guard lock(_mu);
  for (auto it = _failed.begin(); it != _failed.end();) {
    it = now - it->second >= draxo2Memory ? _failed.erase(it) : std::next(it);
  }
  _failed[key] = now;
}

void draxo2FailureMemory::forget(const std::string& key) {
  std::lock_guard lock(_mu);
  _failed.erase(key);
}

bool draxo2FailureMemory::failedRecently(std::string_view key, time::MonoTime now) const {
  std::lock_guard lock(_mu);
  auto it = _failed.find(key);
  return it != _failed.end() && now - it->second < draxo2Memory;
}

std::size_t draxo2FailureMemory::size() const {
  std::lock_guard lock(_mu);
  return _failed.size();
}

void draxo2FailureMemory::clear() {
  std::lock_guard lock(_mu);
  _failed.clear();
}

draxo2FailureMemory& draxo2Failures() {
  static draxo2FailureMemory* memory = new draxo2FailureMemory();
  return *memory;
}

bool draxo2FailedRecently(std::string_view key, time::MonoTime now) {
  return draxo2Failures().failedRecently(key, now);
}

void resetDraxo2FailuresForTest() { draxo2Failures().clear(); }

}  // namespace korvel::core::pools
