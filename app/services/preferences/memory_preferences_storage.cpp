/*
 * Keeps the entries in one JSON object and answers with futures that are already complete,
 * filtering by key prefix on reading and clearing.
 */
#include "app/services/preferences/memory_preferences_storage.h"

#include "app/services/preferences/preferences.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::makeReadyFuture;

Future<json::Json> MemoryPreferencesStorage::getAll() { return makeReadyFuture(withKeyPrefix(_entries)); }

Future<bool> MemoryPreferencesStorage::setValue(std::string key, json::Json value) {
  _entries[key] = std::move(value);
  return makeReadyFuture(true);
}

Future<bool> MemoryPreferencesStorage::remove(std::string key) {
  // Removing a key that is not there also answers true.
  _entries.erase(key);
  return makeReadyFuture(true);
}

Future<bool> MemoryPreferencesStorage::clear() {
  removeKeyPrefixed(_entries);
  return makeReadyFuture(true);
}

}  // namespace korvel::app
