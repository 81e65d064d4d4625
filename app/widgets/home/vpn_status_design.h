#pragma once

// What a status design means for the home screen's views: whether it hides the connect
// status label and whether the ring turns green while the tunnel is up. The design itself
// and the process-wide value the views read are VpnStatusDesignFlag's.

#include "app/services/feature_flags/vpn_status_design_flag.h"

namespace korvel::app {

// The design the process shows now.
inline VpnStatusDesign currentVpnStatusDesign() { return VpnStatusDesignFlag::design().value(); }

// The connect status label shows only in the designs current, ring, capsule and accent.
constexpr bool hidesConnectLabel(VpnStatusDesign design) {
  return design != VpnStatusDesign::current && design != VpnStatusDesign::ring &&
         design != VpnStatusDesign::capsule && design != VpnStatusDesign::accent;
}

// The ring turns green (#3DDC84) while the tunnel is up.
constexpr bool greenRingWhenOn(VpnStatusDesign design) {
  return design == VpnStatusDesign::ring || design == VpnStatusDesign::halo || design == VpnStatusDesign::jelly ||
         design == VpnStatusDesign::liquid || design == VpnStatusDesign::globe;
}

constexpr bool isGearDesign(VpnStatusDesign design) {
  return design == VpnStatusDesign::gearA || design == VpnStatusDesign::gearB || design == VpnStatusDesign::gearC;
}

}  // namespace korvel::app
