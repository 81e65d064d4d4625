#include "native/draxo/sshcarrier/carriers/carrier_sizing.h"

namespace korvel::core::carriers {

CarrierSizing carrierSizing(const draxo::Profile& profile) {
  if (profile.ProfileType == draxo::kFreeProfileType && profile.FreePolicy.has_value()) return {1, 1};
  return {};
}

}  // namespace korvel::core::carriers
