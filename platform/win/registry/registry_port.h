#pragma once

// Registry values by hive, key and name: 32-bit values (the title-bar theme value
// "AppsUseLightTheme"), texts, text lists and bytes; read, written and deleted the way the
// system's key and value calls do it, with their Win32 results.
//
//   auto& sim = host.facet<SimRegistry>();
//   sim.setDword(RegistryHive::currentUser, kPersonalizeKey, "AppsUseLightTheme", 0);
//   auto port = makeSimRegistryPort(host);
//   port->readDword(RegistryHive::currentUser, kPersonalizeKey, "AppsUseLightTheme");   // 0
//   port->setValue(RegistryHive::localMachine, "SOFTWARE\\KorvelVPN", "Name", RegistryBinary{'E'});
//   port->queryValue(RegistryHive::localMachine, "SOFTWARE\\KorvelVPN", "Name", 512).error;   // 0

#include <cstdint>
#include <memory>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvel::platform::win {

namespace sim {
class SimHost;
}

enum class RegistryHive { currentUser, localMachine };

// The key whose "AppsUseLightTheme" value says whether apps use the light theme.
inline constexpr const char* kPersonalizeKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
inline constexpr const char* kAppsUseLightTheme = "AppsUseLightTheme";

// REG_DWORD, REG_SZ, REG_MULTI_SZ and REG_BINARY.
using RegistryBinary = std::vector<std::uint8_t>;
using RegistryValue = std::variant<std::uint32_t, std::string, std::vector<std::string>, RegistryBinary>;

// The size in bytes the system stores a value's data in: texts as UTF-16 with their
// terminating zeros (and the list's closing zero).
std::size_t registryDataSize(const RegistryValue& value);

struct RegistryQuery {
  // 0; Win32Error::fileNotFound when the key or the value is missing; Win32Error::moreData
  // when the data does not fit the caller's buffer; or the key's open error.
  std::uint32_t error = 0;
  RegistryValue value;
};

class RegistryPort {
 public:
  virtual ~RegistryPort() = default;
  // nullopt when the key or value is missing or the value is not a 32-bit number.
  virtual std::optional<std::uint32_t> readDword(RegistryHive hive, const std::string& key,
                                                 const std::string& name) const = 0;
  virtual std::optional<std::string> readString(RegistryHive hive, const std::string& key,
                                                const std::string& name) const = 0;
  // A REG_MULTI_SZ value's strings, in order; nullopt when missing or of another type.
  virtual std::optional<std::vector<std::string>> readMultiString(RegistryHive hive, const std::string& key,
                                                                  const std::string& name) const = 0;

  // Opens a key for reading or writing: 0, Win32Error::fileNotFound for a missing key, or
  // the system's refusal (access denied).
  virtual std::uint32_t openKey(RegistryHive hive, const std::string& key, bool write) const = 0;
  // Reads a value into a buffer of `bufferBytes`.
  virtual RegistryQuery queryValue(RegistryHive hive, const std::string& key, const std::string& name,
                                   std::size_t bufferBytes) const = 0;
  // Creates or opens the key and sets the value: 0, or the create error.
  virtual std::uint32_t setValue(RegistryHive hive, const std::string& key, const std::string& name,
                                 RegistryValue value) = 0;
  // The key's open error, Win32Error::fileNotFound for a missing value, or 0.
  virtual std::uint32_t deleteValue(RegistryHive hive, const std::string& key, const std::string& name) = 0;
};

std::unique_ptr<RegistryPort> makeSimRegistryPort(sim::SimHost& host);

// Linux has no registry: the port is one of its own whose theme value follows the desktop's
// colour scheme when the environment tells it cheaply (GTK_THEME naming a ":dark" variant
// gives 0, another theme 1; otherwise the value is absent and the title bar keeps the
// system's default). The local machine's values written through the port are kept in
// `storeFile` (made for the user alone, replaced whole on each write) and read back at the
// next start, so that a record
// made before a crash (the tunnel's routes, a DNS override) is there for the start-up
// clean-up, as the system's registry keeps it. An empty path keeps the values in memory only;
// a store that cannot be read is logged and the port starts empty.
std::unique_ptr<RegistryPort> makeLinuxRegistryPort(std::filesystem::path storeFile = {});

}  // namespace korvel::platform::win
