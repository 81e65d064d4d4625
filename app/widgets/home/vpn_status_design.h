#pragma once

// VpnStatusDesign: the look in which the home screen shows the tunnel's state. The server
// names it (VpnStatusDesignFlag holds the name); every view whose appearance depends on the
// look reads it through vpnStatusDesignNamed.

#include <string_view>

namespace korvel::app {

enum class VpnStatusDesign { current, accent, header, capsule, ring, halo, gearA, gearB, gearC, jelly, liquid, globe, arc };

// The design a server name selects, after trimming and lower-casing: "ring" or "a", "capsule"
// or "b", ... "current", "classic" or "before"; anything else (the empty name too) is gearC.
VpnStatusDesign vpnStatusDesignNamed(std::string_view name);

// The design the process shows now (from VpnStatusDesignFlag).
VpnStatusDesign currentVpnStatusDesign();

// The ring turns green while the tunnel is up.
constexpr bool greenRingWhenOn(VpnStatusDesign design) {
  return design == VpnStatusDesign::ring || design == VpnStatusDesign::halo || design == VpnStatusDesign::jelly ||
         design == VpnStatusDesign::liquid || design == VpnStatusDesign::globe;
}

constexpr bool isGearDesign(VpnStatusDesign design) {
  return design == VpnStatusDesign::gearA || design == VpnStatusDesign::gearB || design == VpnStatusDesign::gearC;
}

}  // namespace korvel::app
