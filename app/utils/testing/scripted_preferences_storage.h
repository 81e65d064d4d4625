#pragma once

// A preferences storage for tests: memory whose writes can be made to answer false or to fail.
//
//   auto storage = std::make_shared<testing::ScriptedPreferencesStorage>();
//   Preferences::setStorage(storage);
//   storage->writes = testing::ScriptedPreferencesStorage::Writes::refuse;

#include <stdexcept>
#include <string>

#include "app/services/preferences/memory_preferences_storage.h"

namespace korvel::app::testing {

// Memory storage whose writes can answer false or fail; a write refused or failed keeps
// nothing.
class ScriptedPreferencesStorage final : public PreferencesStorage {
 public:
  enum class Writes { keep, refuse, fail };
  Writes writes = Writes::keep;
  int writeCount = 0;

  toolkit::async::Future<json::Json> getAll() override { return _memory.getAll(); }
  toolkit::async::Future<bool> setValue(std::string key, json::Json value) override {
    return written([&] { return _memory.setValue(std::move(key), std::move(value)); });
  }
  toolkit::async::Future<bool> remove(std::string key) override {
    return written([&] { return _memory.remove(std::move(key)); });
  }
  toolkit::async::Future<bool> clear() override {
    return written([&] { return _memory.clear(); });
  }

 private:
  template <class Write>
  toolkit::async::Future<bool> written(Write write) {
    ++writeCount;
    if (writes == Writes::refuse) return toolkit::async::makeReadyFuture(false);
    if (writes == Writes::fail) {
      return toolkit::async::makeFailedFuture<bool>(std::make_exception_ptr(std::runtime_error("disk full")));
    }
    return write();
  }
  MemoryPreferencesStorage _memory;
};

}  // namespace korvel::app::testing
