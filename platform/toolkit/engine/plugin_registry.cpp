#include "platform/toolkit/engine/plugin_registry.h"

#include <algorithm>

namespace korvel::toolkit::engine {

PluginRegistrar::PluginRegistrar(PluginRegistry& registry, std::string pluginName)
    : _registry(registry), _name(std::move(pluginName)) {}

async::Executor& PluginRegistrar::executor() const { return _registry.executor(); }

channels::BinaryMessenger& PluginRegistrar::messenger() const { return _registry.messenger(); }

void PluginRegistrar::add(std::type_index type, std::shared_ptr<void> plugin) {
  _registry.add(_name, type, std::move(plugin));
}

PluginRegistry::PluginRegistry(async::Executor& executor, channels::BinaryMessenger& messenger)
    : _executor(executor), _messenger(messenger) {}

PluginRegistry::~PluginRegistry() { clear(); }

PluginRegistrar& PluginRegistry::registrarForPlugin(const std::string& pluginName) {
  auto it = std::find_if(_registrars.begin(), _registrars.end(),
                         [&](const auto& registrar) { return registrar->pluginName() == pluginName; });
  if (it != _registrars.end()) return **it;
  _registrars.push_back(std::make_unique<PluginRegistrar>(*this, pluginName));
  return *_registrars.back();
}

std::vector<std::string> PluginRegistry::registrationOrder() const {
  std::vector<std::string> names;
  names.reserve(_registrars.size());
  for (const auto& registrar : _registrars) names.push_back(registrar->pluginName());
  return names;
}

void PluginRegistry::clear() {
  // Plugins may hold registrars' names only; drop the plugins first, then the registrars,
  // each outside the containers so a plugin's destructor sees a consistent registry.
  std::map<std::type_index, Entry> plugins;
  plugins.swap(_plugins);
  plugins.clear();
  _registrars.clear();
}

void PluginRegistry::add(const std::string& pluginName, std::type_index type, std::shared_ptr<void> plugin) {
  Entry entry{pluginName, std::move(plugin)};
  auto it = _plugins.find(type);
  if (it == _plugins.end()) {
    _plugins.emplace(type, std::move(entry));
    return;
  }
  std::swap(it->second, entry);  // the replaced plugin goes when `entry` does
}

std::shared_ptr<void> PluginRegistry::find(std::type_index type) const {
  auto it = _plugins.find(type);
  return it == _plugins.end() ? nullptr : it->second.plugin;
}

std::string PluginRegistry::publisher(std::type_index type) const {
  auto it = _plugins.find(type);
  return it == _plugins.end() ? std::string() : it->second.pluginName;
}

}  // namespace korvel::toolkit::engine
