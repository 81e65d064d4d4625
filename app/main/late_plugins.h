#pragma once

// Plugins looked up when they are used: the runner registers its plugins after the engine
// has run the app's entry, so a service handed one at the entry would find none. These
// forward every call to the plugin the registry holds at that moment; while there is none,
// a secure-store call fails with SecureStorageException and a launch answers false.

#include <memory>
#include <string>

#include "platform/plugins/secure_storage/secure_storage.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/toolkit/engine/plugin_registry.h"

namespace korvel::app {

class LateSecureStorage final : public plugins::SecureStorage {
 public:
  explicit LateSecureStorage(const toolkit::engine::PluginRegistry& registry) : _registry(registry) {}

  toolkit::async::Future<std::optional<std::string>> read(std::string key) override;
  toolkit::async::Future<void> write(std::string key, std::string value) override;
  toolkit::async::Future<void> deleteKey(std::string key) override;
  toolkit::async::Future<bool> containsKey(std::string key) override;
  toolkit::async::Future<std::map<std::string, std::string>> readAll() override;

 private:
  std::shared_ptr<plugins::SecureStorage> target() const;

  const toolkit::engine::PluginRegistry& _registry;
};

class LateUrlLauncher final : public plugins::UrlLauncher {
 public:
  explicit LateUrlLauncher(const toolkit::engine::PluginRegistry& registry) : _registry(registry) {}

  toolkit::async::Future<bool> canLaunch(std::string url) override;
  toolkit::async::Future<bool> launch(std::string url) override;

 private:
  const toolkit::engine::PluginRegistry& _registry;
};

}  // namespace korvel::app
