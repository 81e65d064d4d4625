#include "app/features/nopay/doors/door/nopay_door_settings.h"

namespace korvel::app {

NopayDoorSettings NopayDoorSettings::from(const ApiHostSettings& hosts) {
  NopayDoorSettings s;
  s.siteDomain = hosts.siteMirrorDomain;
  s.apiDomain = hosts.fallbackDomain;
  s.txtRecordName = std::string(KORVEL_DOOR_TXT_LABEL) + "." + s.siteDomain;
  return s;
}

std::vector<std::string> NopayDoorSettings::parentDomains() const { return {siteDomain, apiDomain}; }

std::vector<std::string> NopayDoorSettings::builtInHosts() const {
  std::vector<std::string> out;
  for (const std::string& label : labels) out.push_back(label + "." + siteDomain);
  return out;
}

std::vector<std::string> NopayDoorSettings::builtInFallbackHosts() const {
  std::vector<std::string> out;
  for (const std::string& label : labels) {
    out.push_back(label + "." + siteDomain);
    out.push_back(label + "." + apiDomain);
  }
  return out;
}

}  // namespace korvel::app
