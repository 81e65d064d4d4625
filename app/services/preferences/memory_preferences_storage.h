#pragma once

#include "app/services/preferences/preferences_storage.h"

namespace korvel::app {

// Storage that keeps the entries in memory only: the facility's storage until the app's
// entry installs the file-backed store, and the storage of tests that need preferences but
// not files.
class MemoryPreferencesStorage final : public PreferencesStorage {
 public:
  toolkit::async::Future<json::Json> getAll() override;
  toolkit::async::Future<bool> setValue(std::string key, json::Json value) override;
  toolkit::async::Future<bool> remove(std::string key) override;
  toolkit::async::Future<bool> clear() override;

  // Everything stored, prefixed or not.
  const json::Json& entries() const { return _entries; }

 private:
  json::Json _entries = json::Json::object();
};

}  // namespace korvel::app
