#pragma once

// Registry values by hive, key and name. Only what the runner reads: 32-bit values (the
// title-bar theme value "AppsUseLightTheme") and texts.
//
//   auto& sim = host.facet<SimRegistry>();
//   sim.setDword(RegistryHive::currentUser, kPersonalizeKey, "AppsUseLightTheme", 0);
//   auto port = makeSimRegistryPort(host);
//   port->readDword(RegistryHive::currentUser, kPersonalizeKey, "AppsUseLightTheme");   // 0

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel::platform::win {

namespace sim {
class SimHost;
}

enum class RegistryHive { currentUser, localMachine };

// The key whose "AppsUseLightTheme" value says whether apps use the light theme.
inline constexpr const char* kPersonalizeKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
inline constexpr const char* kAppsUseLightTheme = "AppsUseLightTheme";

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
};

std::unique_ptr<RegistryPort> makeSimRegistryPort(sim::SimHost& host);

// Linux has no registry: the port is an in-memory one of its own whose theme value follows
// the desktop's colour scheme when the environment tells it cheaply (GTK_THEME naming a
// ":dark" variant gives 0, another theme 1); otherwise the value is absent and the title bar
// keeps the system's default.
std::unique_ptr<RegistryPort> makeLinuxRegistryPort();

}  // namespace korvel::platform::win
