#pragma once

// SimRegistry: the simulated registry, a facet of the shared SimHost (values survive a
// runner "restart" in the same test). Key names compare case-insensitively, as Windows does.
// A key exists once a value was set under it or it was created; a test can make opening or
// creating a key fail:
//
//   registry.failKey(RegistryHive::localMachine, "SOFTWARE\\KorvelVPN", code(Win32Error::accessDenied));

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "platform/win/registry/registry_port.h"

namespace korvel::platform::win::sim {

class SimRegistry {
 public:
  using Value = RegistryValue;

  SimRegistry() = default;
  explicit SimRegistry(SimHost&) {}

  void setDword(RegistryHive hive, const std::string& key, const std::string& name, std::uint32_t value);
  void setString(RegistryHive hive, const std::string& key, const std::string& name, std::string value);
  void setMultiString(RegistryHive hive, const std::string& key, const std::string& name,
                      std::vector<std::string> value);
  void setBinary(RegistryHive hive, const std::string& key, const std::string& name, RegistryBinary value);
  void set(RegistryHive hive, const std::string& key, const std::string& name, Value value);
  void erase(RegistryHive hive, const std::string& key, const std::string& name);
  std::optional<Value> read(RegistryHive hive, const std::string& key, const std::string& name) const;

  // Every value, with its key and name in their compared (lower-case) form.
  struct Entry {
    RegistryHive hive;
    std::string key;
    std::string name;
    Value value;
  };
  std::vector<Entry> entries() const;

  void createKey(RegistryHive hive, const std::string& key);
  bool keyExists(RegistryHive hive, const std::string& key) const;
  // Opening or creating the key answers `code` until cleared (0 clears).
  void failKey(RegistryHive hive, const std::string& key, std::uint32_t code);
  // The scripted failure of the key, or 0.
  std::uint32_t keyFailure(RegistryHive hive, const std::string& key) const;

 private:
  using Key = std::tuple<RegistryHive, std::string, std::string>;
  using KeyPath = std::pair<RegistryHive, std::string>;
  static Key makeKey(RegistryHive hive, const std::string& key, const std::string& name);
  static KeyPath makePath(RegistryHive hive, const std::string& key);

  mutable std::mutex _mutex;
  std::map<Key, Value> _values;
  std::set<KeyPath> _keys;
  std::map<KeyPath, std::uint32_t> _keyFailures;
};

// A registry port over a SimRegistry (the facet, or one of its own for the Linux program).
std::unique_ptr<RegistryPort> makeRegistryPortOver(SimRegistry& registry);

}  // namespace korvel::platform::win::sim
