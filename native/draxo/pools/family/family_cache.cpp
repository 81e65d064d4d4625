/*
 * Keeps the last entry written per key under one mutex, storing the caller's expiry as given and
 * dropping stale entries only when get meets them.
 */
#include "native/draxo/pools/family/family_cache.h"

namespace korvel::core::pools {

std::optional<familyCacheEntry> familyCacheMap::get(const std::string& key, time::MonoTime now) {
  std::lock_guard lock(_mu);
  auto it = _entries.find(key);
  if (it == _entries.end()) return std::nullopt;
  // At exactly until the entry is already stale, so it is erased and nullopt returned.
  if (now < it->second.until) return it->second;
  _entries.erase(it);
  return std::nullopt;
}

void familyCacheMap::put(const std::string& key, familyCacheEntry entry) {
  std::lock_guard lock(_mu);
  _entries[key] = entry;
}

void familyCacheMap::forget(const std::string& key) {
  std::lock_guard lock(_mu);
  _entries.erase(key);
}

familyCacheMap& familyCache() {
  static familyCacheMap* cache = new familyCacheMap();  // never freed: lives as long as the library
  return *cache;
}

}  // namespace korvel::core::pools
