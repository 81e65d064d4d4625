#pragma once

// PluginRegistry: the engine's plugins, one registrar per plugin name and one instance per
// interface type.
//
//   registry.registrarForPlugin("url_launcher")      // the same registrar on every call
//   registry.get<UrlLauncher>()                      // nullptr when none was registered
//   registry.registrationOrder()                     // names, in the order first asked for
//
// Everything runs on the UI thread. The engine drops every plugin when it stops.

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/toolkit/engine/plugin_registrar.h"

namespace korvel::toolkit::engine {

class PluginRegistry {
 public:
  PluginRegistry(async::Executor& executor, channels::BinaryMessenger& messenger);
  ~PluginRegistry();
  PluginRegistry(const PluginRegistry&) = delete;
  PluginRegistry& operator=(const PluginRegistry&) = delete;

  // The registrar of `pluginName`, made on first use.
  PluginRegistrar& registrarForPlugin(const std::string& pluginName);

  template <class T>
  std::shared_ptr<T> get() const {
    return std::static_pointer_cast<T>(find(std::type_index(typeid(T))));
  }

  // Plugin names in the order their registrars were first asked for.
  std::vector<std::string> registrationOrder() const;
  // Which plugin name published the interface T ("" when none).
  template <class T>
  std::string publisherOf() const {
    return publisher(std::type_index(typeid(T)));
  }

  async::Executor& executor() const { return _executor; }
  channels::BinaryMessenger& messenger() const { return _messenger; }

  // Drops every plugin and registrar (the engine's stop).
  void clear();

 private:
  friend class PluginRegistrar;
  struct Entry {
    std::string pluginName;
    std::shared_ptr<void> plugin;
  };
  void add(const std::string& pluginName, std::type_index type, std::shared_ptr<void> plugin);
  std::shared_ptr<void> find(std::type_index type) const;
  std::string publisher(std::type_index type) const;

  async::Executor& _executor;
  channels::BinaryMessenger& _messenger;
  std::vector<std::unique_ptr<PluginRegistrar>> _registrars;
  std::map<std::type_index, Entry> _plugins;
};

}  // namespace korvel::toolkit::engine
