/*
 * Provides a registry on Linux by putting an in-memory SimRegistry behind the usual port and
 * mirroring its local-machine values to a JSON file. At creation the file is loaded into the
 * registry and the theme value is derived from the environment; after that, reads go straight to
 * the inner port. A successful write or delete rewrites the whole file while a mutex is held, so
 * the file follows the order of the changes. Current-user values are neither saved nor loaded.
 */
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/log/log.h"
#include "lib/files/bounded_read.h"
#include "lib/files/durable_replace.h"
#include "platform/win/registry/registry_port.h"
#include "platform/win/registry/sim_registry.h"

namespace korvel::platform::win {

namespace {

constexpr const char* kTag = "registry";
// The program keeps a handful of small records here; far more than that is not ours.
constexpr std::size_t kMaxStoreBytes = 1024 * 1024;

std::string_view hiveName(RegistryHive hive) {
  return hive == RegistryHive::localMachine ? "local_machine" : "current_user";
}

// The member name carries the value's type, so valueFrom can tell a list of texts from a list of
// bytes, both of which are JSON arrays. A binary value holding the byte 69 becomes
// {"binary":[69]}.
json::Json valueJson(const RegistryValue& value) {
  struct Form {
    json::Json operator()(std::uint32_t number) const { return {{"dword", number}}; }
    json::Json operator()(const std::string& text) const { return {{"text", text}}; }
    json::Json operator()(const std::vector<std::string>& texts) const { return {{"texts", texts}}; }
    json::Json operator()(const RegistryBinary& bytes) const { return {{"binary", bytes}}; }
  };
  return std::visit(Form{}, value);
}

// Reverses valueJson and returns nullopt for anything it could not have produced. One bad element
// rejects the whole list, so a damaged entry never comes back as a shortened value.
std::optional<RegistryValue> valueFrom(const json::Json& entry) {
  // Compared as 64 bits before narrowing: 4294967296 is refused here, where a direct 32-bit read
  // would turn it into 0.
  if (const auto it = entry.find("dword"); it != entry.end() && it->is_number_unsigned() &&
                                           it->get<std::uint64_t>() <= UINT32_MAX) {
    return RegistryValue{it->get<std::uint32_t>()};
  }
  if (const auto it = entry.find("text"); it != entry.end() && it->is_string()) {
    return RegistryValue{it->get<std::string>()};
  }
  if (const auto it = entry.find("texts"); it != entry.end() && it->is_array()) {
    std::vector<std::string> texts;
    for (const auto& text : *it) {
      if (!text.is_string()) return std::nullopt;
      texts.push_back(text.get<std::string>());
    }
    return RegistryValue{std::move(texts)};
  }
  if (const auto it = entry.find("binary"); it != entry.end() && it->is_array()) {
    RegistryBinary bytes;
    for (const auto& byte : *it) {
      if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 255) return std::nullopt;
      bytes.push_back(byte.get<std::uint8_t>());
    }
    return RegistryValue{std::move(bytes)};
  }
  return std::nullopt;
}

// Restores what an earlier run wrote; a store that is missing starts empty, one that cannot
// be read is logged and starts empty too (the next write replaces it).
void load(const std::filesystem::path& storeFile, sim::SimRegistry& registry) {
  const files::BoundedRead read = files::readFileBounded(storeFile, kMaxStoreBytes);
  if (read.status == files::BoundedReadStatus::missing) return;
  if (read.status != files::BoundedReadStatus::ok) {
    log::warning(kTag, "cannot read the registry store " + storeFile.string() +
                           (read.status == files::BoundedReadStatus::tooLarge ? ": too large"
                                                                                     : ": " + read.error.message()));
    return;
  }
  const auto parsed = json::parseStrict(read.bytes);
  // Points into `parsed`, which therefore has to stay alive until the loop below is done. It stays
  // null when the text does not parse, is not an object or has no "values" array.
  const json::Json* values = nullptr;
  if (parsed && parsed->is_object()) {
    if (const auto it = parsed->find("values"); it != parsed->end() && it->is_array()) values = &*it;
  }
  if (values == nullptr) {
    log::warning(kTag, "the registry store " + storeFile.string() + " is not a store of values; starting empty");
    return;
  }
  // A malformed entry is skipped by itself and the rest still load. Skipped entries are not kept
  // anywhere, so the next save drops them from the file.
  for (const auto& entry : *values) {
    if (!entry.is_object()) continue;
    const auto hive = entry.find("hive");
    const auto key = entry.find("key");
    const auto name = entry.find("name");
    if (hive == entry.end() || !hive->is_string() || key == entry.end() || !key->is_string() ||
        name == entry.end() || !name->is_string()) {
      continue;
    }
    // Matches the filter in save(): a current-user entry in the file is ignored, which keeps the
    // theme value tied to the environment of this run.
    if (hive->get<std::string>() != hiveName(RegistryHive::localMachine)) continue;
    auto value = valueFrom(entry);
    if (!value) continue;
    // Sets the registry directly, not through the port, so loading does not write the file back.
    // If an entry occurs twice, the later one wins.
    registry.set(RegistryHive::localMachine, key->get<std::string>(), name->get<std::string>(), std::move(*value));
  }
}

// The program's own registry over a SimRegistry it owns, written through to its store file.
class LinuxRegistryPort final : public RegistryPort {
 public:
  LinuxRegistryPort(std::unique_ptr<sim::SimRegistry> registry, std::filesystem::path storeFile)
      : _registry(std::move(registry)), _port(sim::makeRegistryPortOver(*_registry)), _storeFile(std::move(storeFile)) {}

  std::optional<std::uint32_t> readDword(RegistryHive hive, const std::string& key,
                                         const std::string& name) const override {
    return _port->readDword(hive, key, name);
  }
  std::optional<std::string> readString(RegistryHive hive, const std::string& key,
                                        const std::string& name) const override {
    return _port->readString(hive, key, name);
  }
  std::optional<std::vector<std::string>> readMultiString(RegistryHive hive, const std::string& key,
                                                          const std::string& name) const override {
    return _port->readMultiString(hive, key, name);
  }
  std::uint32_t openKey(RegistryHive hive, const std::string& key, bool write) const override {
    return _port->openKey(hive, key, write);
  }
  RegistryQuery queryValue(RegistryHive hive, const std::string& key, const std::string& name,
                           std::size_t bufferBytes) const override {
    return _port->queryValue(hive, key, name, bufferBytes);
  }
  std::uint32_t setValue(RegistryHive hive, const std::string& key, const std::string& name,
                         RegistryValue value) override {
    // Held across both the change and the save. Otherwise two writers could save in the opposite
    // order and leave the older snapshot in the file. Reads do not take this mutex; SimRegistry
    // locks for itself.
    std::lock_guard lock(_writeMutex);
    const std::uint32_t result = _port->setValue(hive, key, name, std::move(value));
    // The result describes the in-memory change only: if saving fails, that is logged and the
    // caller still gets 0.
    if (result == 0) save();
    return result;
  }
  std::uint32_t deleteValue(RegistryHive hive, const std::string& key, const std::string& name) override {
    std::lock_guard lock(_writeMutex);
    const std::uint32_t result = _port->deleteValue(hive, key, name);
    // Deleting a value that does not exist returns an error and leaves the file untouched.
    if (result == 0) save();
    return result;
  }

 private:
  // Called under _writeMutex, so stores are written in the order of the writes.
  void save() {
    if (_storeFile.empty()) return;
    json::Json values = json::Json::array();
    // Entries carry keys and names as lowerPathText left them, so the file shows that form and not
    // the caller's spelling. Lookups after a reload still match, because they convert their
    // arguments the same way.
    for (const sim::SimRegistry::Entry& entry : _registry->entries()) {
      if (entry.hive != RegistryHive::localMachine) continue;
      json::Json item = {{"hive", hiveName(entry.hive)}, {"key", entry.key}, {"name", entry.name}};
      // Merges the single typed member into the entry, giving an object with hive, key, name and
      // one of dword, text, texts or binary.
      item.update(valueJson(entry.value));
      values.push_back(std::move(item));
    }
    const auto text = json::writeCompact(json::Json{{"values", std::move(values)}}, json::Utf8Policy::ReplaceInvalid);
    if (!text) {
      log::warning(kTag, "cannot write the registry store: " + text.error().message);
      return;
    }
    std::error_code ec;
    // The error code keeps this call from throwing and is not examined; what gets logged is the
    // outcome of replaceFile.
    std::filesystem::create_directories(_storeFile.parent_path(), ec);
    if (const auto error = files::replaceFile(_storeFile, *text)) {
      log::warning(kTag, "cannot write the registry store " + _storeFile.string() + ": " + error.message());
    }
  }

  // Must stay declared before _port, which is built over *_registry and refers to it. Members are
  // initialised in this order and destroyed in reverse, so the registry outlives the port.
  std::unique_ptr<sim::SimRegistry> _registry;
  std::unique_ptr<RegistryPort> _port;
  std::filesystem::path _storeFile;
  std::mutex _writeMutex;
};

}  // namespace

std::unique_ptr<RegistryPort> makeLinuxRegistryPort(std::filesystem::path storeFile) {
  auto registry = std::make_unique<sim::SimRegistry>();
  // Has to run before storeFile is moved into the port below.
  if (!storeFile.empty()) load(storeFile, *registry);
  // An empty GTK_THEME counts as unset. "Adwaita:dark" stores 0 and "Adwaita" stores 1; the match
  // is case-sensitive. The value is worked out anew at each start.
  if (const char* theme = std::getenv("GTK_THEME"); theme && *theme) {
    const bool dark = std::string(theme).find(":dark") != std::string::npos;
    registry->setDword(RegistryHive::currentUser, kPersonalizeKey, kAppsUseLightTheme, dark ? 0u : 1u);
  }
  return std::make_unique<LinuxRegistryPort>(std::move(registry), std::move(storeFile));
}

}  // namespace korvel::platform::win
