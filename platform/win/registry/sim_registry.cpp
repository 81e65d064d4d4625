#include "platform/win/registry/sim_registry.h"

#include <algorithm>
#include <cstdlib>

#include "platform/win/files/path_text.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win::sim {

namespace {

class SimRegistryPort final : public RegistryPort {
 public:
  explicit SimRegistryPort(SimRegistry& registry) : _registry(registry) {}

  std::optional<std::uint32_t> readDword(RegistryHive hive, const std::string& key,
                                         const std::string& name) const override {
    const auto value = _registry.read(hive, key, name);
    if (!value) return std::nullopt;
    if (const auto* number = std::get_if<std::uint32_t>(&*value)) return *number;
    return std::nullopt;
  }

  std::optional<std::string> readString(RegistryHive hive, const std::string& key,
                                        const std::string& name) const override {
    const auto value = _registry.read(hive, key, name);
    if (!value) return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&*value)) return *text;
    return std::nullopt;
  }

  std::optional<std::vector<std::string>> readMultiString(RegistryHive hive, const std::string& key,
                                                          const std::string& name) const override {
    const auto value = _registry.read(hive, key, name);
    if (!value) return std::nullopt;
    if (const auto* texts = std::get_if<std::vector<std::string>>(&*value)) return *texts;
    return std::nullopt;
  }

 private:
  SimRegistry& _registry;
};

// The Linux program's own registry: owns the values it was seeded with.
class OwnedRegistryPort final : public RegistryPort {
 public:
  explicit OwnedRegistryPort(std::unique_ptr<SimRegistry> registry)
      : _registry(std::move(registry)), _port(*_registry) {}
  std::optional<std::uint32_t> readDword(RegistryHive hive, const std::string& key,
                                         const std::string& name) const override {
    return _port.readDword(hive, key, name);
  }
  std::optional<std::string> readString(RegistryHive hive, const std::string& key,
                                        const std::string& name) const override {
    return _port.readString(hive, key, name);
  }
  std::optional<std::vector<std::string>> readMultiString(RegistryHive hive, const std::string& key,
                                                          const std::string& name) const override {
    return _port.readMultiString(hive, key, name);
  }

 private:
  std::unique_ptr<SimRegistry> _registry;
  SimRegistryPort _port;
};

}  // namespace


SimRegistry::Key SimRegistry::makeKey(RegistryHive hive, const std::string& key, const std::string& name) {
  return {hive, lowerPathText(key), lowerPathText(name)};
}

void SimRegistry::setDword(RegistryHive hive, const std::string& key, const std::string& name,
                           std::uint32_t value) {
  std::lock_guard lock(_mutex);
  _values[makeKey(hive, key, name)] = value;
}

void SimRegistry::setString(RegistryHive hive, const std::string& key, const std::string& name,
                            std::string value) {
  std::lock_guard lock(_mutex);
  _values[makeKey(hive, key, name)] = std::move(value);
}

void SimRegistry::setMultiString(RegistryHive hive, const std::string& key, const std::string& name,
                                 std::vector<std::string> value) {
  std::lock_guard lock(_mutex);
  _values[makeKey(hive, key, name)] = std::move(value);
}

void SimRegistry::erase(RegistryHive hive, const std::string& key, const std::string& name) {
  std::lock_guard lock(_mutex);
  _values.erase(makeKey(hive, key, name));
}

std::optional<SimRegistry::Value> SimRegistry::read(RegistryHive hive, const std::string& key,
                                                   const std::string& name) const {
  std::lock_guard lock(_mutex);
  const auto it = _values.find(makeKey(hive, key, name));
  if (it == _values.end()) return std::nullopt;
  return it->second;
}

std::unique_ptr<RegistryPort> makeRegistryPortOver(SimRegistry& registry) {
  return std::make_unique<SimRegistryPort>(registry);
}

}  // namespace korvel::platform::win::sim

namespace korvel::platform::win {

std::unique_ptr<RegistryPort> makeSimRegistryPort(sim::SimHost& host) {
  return sim::makeRegistryPortOver(host.facet<sim::SimRegistry>());
}

std::unique_ptr<RegistryPort> makeLinuxRegistryPort() {
  auto registry = std::make_unique<sim::SimRegistry>();
  if (const char* theme = std::getenv("GTK_THEME"); theme && *theme) {
    const bool dark = std::string(theme).find(":dark") != std::string::npos;
    registry->setDword(RegistryHive::currentUser, kPersonalizeKey, kAppsUseLightTheme, dark ? 0u : 1u);
  }
  return std::make_unique<sim::OwnedRegistryPort>(std::move(registry));
}

}  // namespace korvel::platform::win
