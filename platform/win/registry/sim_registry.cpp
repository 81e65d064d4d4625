/*
 * Keeps a registry in memory and puts the RegistryPort interface over it with Win32 results.
 * SimRegistry holds the existing keys, the values and the planted key failures, all guarded by one
 * mutex and looked up by lowercased paths, so spelling differences in case do not matter. The port
 * has no state of its own: it asks the registry for a planted failure, then for the key, then for
 * the value, and turns the first obstacle into an error code. Several ports can stand over the
 * same registry and see the same values.
 */
#include "platform/win/registry/sim_registry.h"

#include <algorithm>

#include "lib/text/utf16.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/files/path_text.h"
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win::sim {

namespace {

// Holds only a reference, so the registry must outlive the port.
class SimRegistryPort final : public RegistryPort {
 public:
  explicit SimRegistryPort(SimRegistry& registry) : _registry(registry) {}

  // The typed reads go straight to the value and do not consult planted key failures; a key set up
  // with failKey still answers here, while openKey, queryValue, setValue and deleteValue report
  // the failure.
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

  // The planted failure is checked first, so it is reported even for a key that does not exist.
  // Reading and writing are treated alike; the flag is ignored.
  std::uint32_t openKey(RegistryHive hive, const std::string& key, bool) const override {
    if (const auto failure = _registry.keyFailure(hive, key)) return failure;
    return _registry.keyExists(hive, key) ? 0 : code(Win32Error::fileNotFound);
  }

  // On an error the returned value is just the variant's default, the number 0, so callers have to
  // look at the error first. The text "Name" needs (4 + 1) * 2 = 10 bytes: a buffer of 10
  // succeeds, one of 9 gives moreData.
  RegistryQuery queryValue(RegistryHive hive, const std::string& key, const std::string& name,
                           std::size_t bufferBytes) const override {
    if (const auto error = openKey(hive, key, false)) return {error, {}};
    auto value = _registry.read(hive, key, name);
    if (!value) return {code(Win32Error::fileNotFound), {}};
    if (registryDataSize(*value) > bufferBytes) return {code(Win32Error::moreData), {}};
    return {0, std::move(*value)};
  }

  // No check that the key exists, since set() creates it. A planted failure returns before
  // anything changes.
  std::uint32_t setValue(RegistryHive hive, const std::string& key, const std::string& name,
                         RegistryValue value) override {
    if (const auto failure = _registry.keyFailure(hive, key)) return failure;
    _registry.set(hive, key, name, std::move(value));
    return 0;
  }

  std::uint32_t deleteValue(RegistryHive hive, const std::string& key, const std::string& name) override {
    if (const auto error = openKey(hive, key, true)) return error;
    // erase() does not tell whether anything was removed, so the missing value has to be detected
    // beforehand.
    if (!_registry.read(hive, key, name)) return code(Win32Error::fileNotFound);
    _registry.erase(hive, key, name);
    return 0;
  }

 private:
  SimRegistry& _registry;
};

}  // namespace


// Stored paths and lookups must all pass through here or makeKey; a path inserted in its raw
// spelling would not be found again.
SimRegistry::KeyPath SimRegistry::makePath(RegistryHive hive, const std::string& key) {
  return {hive, lowerPathText(key)};
}

SimRegistry::Key SimRegistry::makeKey(RegistryHive hive, const std::string& key, const std::string& name) {
  return {hive, lowerPathText(key), lowerPathText(name)};
}

// The typed setters take no lock themselves because set() does.
void SimRegistry::setDword(RegistryHive hive, const std::string& key, const std::string& name,
                           std::uint32_t value) {
  set(hive, key, name, Value{value});
}

void SimRegistry::setString(RegistryHive hive, const std::string& key, const std::string& name,
                            std::string value) {
  set(hive, key, name, Value{std::move(value)});
}

void SimRegistry::setMultiString(RegistryHive hive, const std::string& key, const std::string& name,
                                 std::vector<std::string> value) {
  set(hive, key, name, Value{std::move(value)});
}

void SimRegistry::setBinary(RegistryHive hive, const std::string& key, const std::string& name,
                            RegistryBinary value) {
  set(hive, key, name, Value{std::move(value)});
}

// Records the key along with the value, so that openKey succeeds afterwards. Only this exact path
// is added: setting a value under "SOFTWARE\\KorvelVPN" does not make "SOFTWARE" exist. An earlier
// value of the same name is replaced, whatever its type.
void SimRegistry::set(RegistryHive hive, const std::string& key, const std::string& name, Value value) {
  std::lock_guard lock(_mutex);
  _keys.insert(makePath(hive, key));
  _values[makeKey(hive, key, name)] = std::move(value);
}

// Makes a key without values: openKey then returns 0, while queryValue on it gives fileNotFound
// for the value.
void SimRegistry::createKey(RegistryHive hive, const std::string& key) {
  std::lock_guard lock(_mutex);
  _keys.insert(makePath(hive, key));
}

bool SimRegistry::keyExists(RegistryHive hive, const std::string& key) const {
  std::lock_guard lock(_mutex);
  return _keys.contains(makePath(hive, key));
}

// Code 0 lifts the failure again. Zero is never stored, which lets keyFailure use it to mean that
// nothing is planted.
void SimRegistry::failKey(RegistryHive hive, const std::string& key, std::uint32_t code) {
  std::lock_guard lock(_mutex);
  if (code == 0) {
    _keyFailures.erase(makePath(hive, key));
  } else {
    _keyFailures[makePath(hive, key)] = code;
  }
}

std::uint32_t SimRegistry::keyFailure(RegistryHive hive, const std::string& key) const {
  std::lock_guard lock(_mutex);
  const auto it = _keyFailures.find(makePath(hive, key));
  return it == _keyFailures.end() ? 0 : it->second;
}

// Removes the value only. The key stays, even when this was its last value, and erasing something
// absent does nothing.
void SimRegistry::erase(RegistryHive hive, const std::string& key, const std::string& name) {
  std::lock_guard lock(_mutex);
  _values.erase(makeKey(hive, key, name));
}

// Returns a copy, so the result stays valid after the lock is released and later writes do not
// affect it.
std::optional<SimRegistry::Value> SimRegistry::read(RegistryHive hive, const std::string& key,
                                                   const std::string& name) const {
  std::lock_guard lock(_mutex);
  const auto it = _values.find(makeKey(hive, key, name));
  if (it == _values.end()) return std::nullopt;
  return it->second;
}

// A snapshot taken under the lock, with keys and names in their lowercased form because the
// original spelling is not stored.
std::vector<SimRegistry::Entry> SimRegistry::entries() const {
  std::lock_guard lock(_mutex);
  std::vector<Entry> all;
  all.reserve(_values.size());
  for (const auto& [key, value] : _values) {
    all.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), value});
  }
  return all;
}

std::unique_ptr<RegistryPort> makeRegistryPortOver(SimRegistry& registry) {
  return std::make_unique<SimRegistryPort>(registry);
}

}  // namespace korvel::platform::win::sim

namespace korvel::platform::win {

std::size_t registryDataSize(const RegistryValue& value) {
  struct Size {
    std::size_t operator()(std::uint32_t) const { return 4; }
    // Counts UTF-16 units, not the bytes of the std::string, plus one for the terminator. An empty
    // text takes 2 bytes.
    std::size_t operator()(const std::string& text) const { return (text::utf16Length(text) + 1) * 2; }
    std::size_t operator()(const std::vector<std::string>& texts) const {
      // Starts with the list's closing zero. {"a", "bc"} gives 2 + 4 + 6 = 12 bytes, and an empty
      // list gives 2.
      std::size_t bytes = 2;
      for (const auto& t : texts) bytes += (*this)(t);
      return bytes;
    }
    std::size_t operator()(const RegistryBinary& bytes) const { return bytes.size(); }
  };
  return std::visit(Size{}, value);
}

// The port works on the host's own registry, so values a test sets on that facet are visible
// through it; the host must outlive the port.
std::unique_ptr<RegistryPort> makeSimRegistryPort(sim::SimHost& host) {
  return sim::makeRegistryPortOver(host.facet<sim::SimRegistry>());
}

}  // namespace korvel::platform::win
