#pragma once

// A world for cache tests: virtual time, files and secure storage in memory, the cache
// sealer over them, and service models made from short JSON texts.

#include <memory>
#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "app/services/caches/cache_sealer.h"
#include "app/services/call_results/account_session_state.h"
#include "app/utils/memory_file_system.h"
#include "app/utils/testing/app_loop_test.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"

namespace korvel::app::testing {

inline const std::string kSupport = "/support";

class FakeAccountSession : public AccountSessionState {
 public:
  int accountRevision() const override { return revision; }
  int authenticationGeneration() const override { return generation; }
  std::optional<std::string> accessToken() const override { return token; }
  std::string accessTokenOwner(const std::optional<std::string>& t) const override { return t ? owner : ""; }

  int revision = 1;
  int generation = 1;
  std::optional<std::string> token = "access-1";
  std::string owner = "client-1";
};

class CacheTestWorld : public AppLoopTest {
 protected:
  CacheTestWorld() { configureSealer(); }
  ~CacheTestWorld() override { CacheSealer::configure({}); }

  void configureSealer(bool memoryOnly = false) {
    CacheSealer::Config config;
    config.storage = storage;
    config.files = files;
    config.memoryOnly = memoryOnly;
    CacheSealer::configure(std::move(config));
  }
  // A new process whose secure storage lost the sealing key.
  void loseSealingKey() {
    storage = std::make_shared<plugins::FakeSecureStorage>(executor);
    configureSealer();
  }
  // Secure storage that keeps nothing, so no sealing key can be made.
  void withoutSealingKey() {
    storage->setFaults({.refuseWrites = true});
    configureSealer();
  }

  std::optional<std::string> opened(const std::string& path) {
    const std::optional<std::string> text = files->text(path);
    if (!text) return std::nullopt;
    return await(CacheSealer::open(*text));
  }

  static ActiveServicePtr service(const std::string& id, const std::string& version, json::Json extra = json::Json::object()) {
    json::Json j = {{"id", id}, {"configuration_version", version}};
    for (const auto& [k, v] : extra.items()) j[k] = v;
    return ActiveService::fromJson(j);
  }

  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(clock);
};

}  // namespace korvel::app::testing
