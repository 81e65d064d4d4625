#pragma once

// FakeSecureStorage: secure storage in memory for tests, with the ways a real one fails.
//
//   auto storage = std::make_shared<FakeSecureStorage>(executor);
//   storage->setFaults({.refuseWrites = true});                 // every key
//   storage->setFaults("access_token", {.dropWrites = true});    // one key
//   storage->seed("fvxlta.witpk.thck.y3", "...");                 // set up without a call
//   storage->stored("access_token");                              // what it really holds
//
// Faults:
//   refuseWrites          write fails (SecureStorageException); nothing changes
//   dropWrites            write succeeds, the value is not kept (the item stays as it was)
//   keepOlderValue        write succeeds, but the value held before it stays: the first
//                         value ever written (or seeded) under the key is what reads give
//   presentButUnreadable  containsKey answers true while read gives nothing
//   failReads             read, readAll and containsKey fail
//   refuseDeletes         deleteKey fails; the item stays
// A key's own faults replace the global ones for that key.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/plugins/secure_storage/secure_storage.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::plugins {

struct FakeSecureStorageFaults {
  bool refuseWrites = false;
  bool dropWrites = false;
  bool keepOlderValue = false;
  bool presentButUnreadable = false;
  bool failReads = false;
  bool refuseDeletes = false;
};

class FakeSecureStorage final : public SecureStorage {
 public:
  struct Call {
    std::string operation;  // "read", "write", "delete", "containsKey", "readAll"
    std::string key;        // empty for readAll
  };

  explicit FakeSecureStorage(toolkit::async::Executor& executor) : _executor(executor) {}

  toolkit::async::Future<std::optional<std::string>> read(std::string key) override;
  toolkit::async::Future<void> write(std::string key, std::string value) override;
  toolkit::async::Future<void> deleteKey(std::string key) override;
  toolkit::async::Future<bool> containsKey(std::string key) override;
  toolkit::async::Future<std::map<std::string, std::string>> readAll() override;

  void setFaults(FakeSecureStorageFaults faults) { _faults = faults; }
  void setFaults(const std::string& key, FakeSecureStorageFaults faults) { _keyFaults[key] = faults; }
  void clearFaults() {
    _faults = {};
    _keyFaults.clear();
  }

  void seed(const std::string& key, std::string value) { _items[key] = std::move(value); }
  // What the store really holds under key.
  std::optional<std::string> stored(const std::string& key) const;
  const std::map<std::string, std::string>& items() const { return _items; }
  const std::vector<Call>& calls() const { return _calls; }

 private:
  const FakeSecureStorageFaults& faultsFor(const std::string& key) const;

  toolkit::async::Executor& _executor;
  FakeSecureStorageFaults _faults;
  std::map<std::string, FakeSecureStorageFaults> _keyFaults;
  std::map<std::string, std::string> _items;
  std::vector<Call> _calls;
};

}  // namespace korvel::plugins
