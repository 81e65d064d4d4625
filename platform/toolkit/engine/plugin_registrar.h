#pragma once

// PluginRegistrar: what one plugin's registration function gets from the engine. The
// plugin publishes its C++ interface with addPlugin; the app later reaches it through the
// engine's PluginRegistry (get<Interface>()).
//
//   void registerUrlLauncherPlugin(PluginRegistrar& registrar, ...) {
//     registrar.addPlugin<UrlLauncher>(std::make_shared<LinuxUrlLauncher>(registrar.executor(), ...));
//   }
//
// The executor is the engine's guarded UI executor: plugin futures answer there, and
// nothing a plugin posts runs after the engine stopped.

#include <memory>
#include <string>
#include <typeindex>

namespace korvel::toolkit::async {
class Executor;
}
namespace korvel::toolkit::channels {
class BinaryMessenger;
}

namespace korvel::toolkit::engine {

class PluginRegistry;

class PluginRegistrar {
 public:
  PluginRegistrar(PluginRegistry& registry, std::string pluginName);
  PluginRegistrar(const PluginRegistrar&) = delete;
  PluginRegistrar& operator=(const PluginRegistrar&) = delete;

  const std::string& pluginName() const { return _name; }
  async::Executor& executor() const;
  channels::BinaryMessenger& messenger() const;

  // Publishes `plugin` under its interface type T (replacing an earlier one of that type).
  template <class T>
  void addPlugin(std::shared_ptr<T> plugin) {
    add(std::type_index(typeid(T)), std::static_pointer_cast<void>(std::move(plugin)));
  }

 private:
  void add(std::type_index type, std::shared_ptr<void> plugin);

  PluginRegistry& _registry;
  std::string _name;
};

}  // namespace korvel::toolkit::engine
