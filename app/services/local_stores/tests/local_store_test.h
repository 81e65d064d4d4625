#pragma once

// A fixture for the local stores: the app loop on virtual time, the stores' context on the
// same clock (UTC+02:00, account key settable), and preferences over a storage whose
// writes can be refused or made to fail.

#include <optional>
#include <stdexcept>
#include <string>

#include "app/services/local_stores/local_store_context.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app::testing {

// Memory storage whose writes can answer false or fail.
class ScriptedPreferencesStorage final : public PreferencesStorage {
 public:
  enum class Writes { keep, refuse, fail };
  Writes writes = Writes::keep;
  int writeCount = 0;

  toolkit::async::Future<json::Json> getAll() override { return _memory.getAll(); }
  toolkit::async::Future<bool> setValue(std::string key, json::Json value) override {
    return written(_memory.setValue(std::move(key), std::move(value)));
  }
  toolkit::async::Future<bool> remove(std::string key) override { return written(_memory.remove(std::move(key))); }
  toolkit::async::Future<bool> clear() override { return written(_memory.clear()); }

 private:
  toolkit::async::Future<bool> written(toolkit::async::Future<bool> kept) {
    ++writeCount;
    if (writes == Writes::refuse) return toolkit::async::makeReadyFuture(false);
    if (writes == Writes::fail) {
      return toolkit::async::makeFailedFuture<bool>(std::make_exception_ptr(std::runtime_error("disk full")));
    }
    return kept;
  }
  MemoryPreferencesStorage _memory;
};

class LocalStoreTest : public AppLoopTest {
 protected:
  LocalStoreTest() {
    Preferences::setStorage(storage);
    LocalStoreContext::set({.clock = &clock,
                            .localUtcOffset = [] { return std::chrono::minutes(120); },
                            .accountKey = [this] { return accountKey; },
                            .accountRevision = nullptr});
  }
  ~LocalStoreTest() override { LocalStoreContext::reset(); }

  std::shared_ptr<Preferences> prefs() { return await(Preferences::getInstance()); }
  void settleVoid(toolkit::async::Future<void> f) { settle(std::move(f)).value(); }

  std::shared_ptr<ScriptedPreferencesStorage> storage = std::make_shared<ScriptedPreferencesStorage>();
  std::optional<std::string> accountKey;
};

}  // namespace korvel::app::testing
