#pragma once

// SimRegistry: the simulated registry, a facet of the shared SimHost (values survive a
// runner "restart" in the same test). Key names compare case-insensitively, as Windows does.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "platform/win/registry/registry_port.h"

namespace korvel::platform::win::sim {

class SimRegistry {
 public:
  using Value = std::variant<std::uint32_t, std::string, std::vector<std::string>>;

  SimRegistry() = default;
  explicit SimRegistry(SimHost&) {}

  void setDword(RegistryHive hive, const std::string& key, const std::string& name, std::uint32_t value);
  void setString(RegistryHive hive, const std::string& key, const std::string& name, std::string value);
  void setMultiString(RegistryHive hive, const std::string& key, const std::string& name,
                      std::vector<std::string> value);
  void erase(RegistryHive hive, const std::string& key, const std::string& name);
  std::optional<Value> read(RegistryHive hive, const std::string& key, const std::string& name) const;

 private:
  using Key = std::tuple<RegistryHive, std::string, std::string>;
  static Key makeKey(RegistryHive hive, const std::string& key, const std::string& name);

  mutable std::mutex _mutex;
  std::map<Key, Value> _values;
};

// A registry port over a SimRegistry (the facet, or one of its own for the Linux program).
std::unique_ptr<RegistryPort> makeRegistryPortOver(SimRegistry& registry);

}  // namespace korvel::platform::win::sim
