#include "app/services/settings/service_settings_result.h"

#include <string>

namespace korvel::app {

ServiceSettingsResult mergeServiceSettingsResult(ServiceSettingsResult soFar, ServiceSettingsResult next) {
  if (!soFar) return next;
  if (!next) return soFar;
  return static_cast<int>(*next) > static_cast<int>(*soFar) ? next : soFar;
}

ServiceSettingsResult serviceSettingsResultOf(const std::any& popped) {
  if (const bool* flag = std::any_cast<bool>(&popped)) {
    return *flag ? ServiceSettingsResult(ServiceSettingsChange::rebuild) : std::nullopt;
  }
  const std::string* word = std::any_cast<std::string>(&popped);
  if (word == nullptr) return std::nullopt;
  if (*word == "location_changed") return ServiceSettingsChange::locationChanged;
  if (*word == "ip_family_changed") return ServiceSettingsChange::ipFamilyChanged;
  return std::nullopt;
}

}  // namespace korvel::app
