/*
 * Imitates secure storage with a map and injected faults. An operation first logs its call, then
 * picks the faults that apply, and only then fails, pretends or touches the map, so refused calls
 * show up in calls() too. Outcomes go out as futures on the executor, errors included.
 */
#include "platform/plugins/secure_storage/fake_secure_storage.h"

#include "platform/plugins/common/answer.h"

namespace korvel::plugins {

using toolkit::async::Future;

// The key's set is used whole, never merged: with refuseWrites global and only dropWrites set for
// "k", a write to "k" succeeds.
const FakeSecureStorageFaults& FakeSecureStorage::faultsFor(const std::string& key) const {
  auto it = _keyFaults.find(key);
  return it != _keyFaults.end() ? it->second : _faults;
}

std::optional<std::string> FakeSecureStorage::stored(const std::string& key) const {
  auto it = _items.find(key);
  if (it == _items.end()) return std::nullopt;
  return it->second;
}

Future<std::optional<std::string>> FakeSecureStorage::read(std::string key) {
  _calls.push_back({"read", key});
  const FakeSecureStorageFaults& faults = faultsFor(key);
  if (faults.failReads) {
    return answerWithError<std::optional<std::string>>(_executor, SecureStorageException("read failed for " + key));
  }
  if (faults.presentButUnreadable) return answerWith(_executor, std::optional<std::string>());
  return answerWith(_executor, stored(key));
}

Future<void> FakeSecureStorage::write(std::string key, std::string value) {
  _calls.push_back({"write", key});
  const FakeSecureStorageFaults& faults = faultsFor(key);
  if (faults.refuseWrites) return answerWithError<void>(_executor, SecureStorageException("write refused for " + key));
  // With keepOlderValue, writing "1" to an absent key stores it, and writing "2" afterwards leaves
  // "1". Both writes report success.
  const bool keep = !faults.dropWrites && !(faults.keepOlderValue && _items.contains(key));
  if (keep) _items[key] = std::move(value);
  return answerWith(_executor);
}

Future<void> FakeSecureStorage::deleteKey(std::string key) {
  _calls.push_back({"delete", key});
  if (faultsFor(key).refuseDeletes) {
    return answerWithError<void>(_executor, SecureStorageException("delete refused for " + key));
  }
  // Deleting an absent key succeeds as well.
  _items.erase(key);
  return answerWith(_executor);
}

Future<bool> FakeSecureStorage::containsKey(std::string key) {
  _calls.push_back({"containsKey", key});
  const FakeSecureStorageFaults& faults = faultsFor(key);
  if (faults.failReads) return answerWithError<bool>(_executor, SecureStorageException("read failed for " + key));
  // Under presentButUnreadable this is true even for a key that was never stored.
  return answerWith(_executor, faults.presentButUnreadable || _items.contains(key));
}

Future<std::map<std::string, std::string>> FakeSecureStorage::readAll() {
  _calls.push_back({"readAll", {}});
  // Only the global failReads fails the whole call; a key's own failReads just leaves that key out
  // below.
  if (_faults.failReads) {
    return answerWithError<std::map<std::string, std::string>>(_executor, SecureStorageException("read failed"));
  }
  std::map<std::string, std::string> visible;
  for (const auto& [key, value] : _items) {
    const FakeSecureStorageFaults& faults = faultsFor(key);
    if (!faults.failReads && !faults.presentButUnreadable) visible.emplace(key, value);
  }
  return answerWith(_executor, std::move(visible));
}

}  // namespace korvel::plugins
