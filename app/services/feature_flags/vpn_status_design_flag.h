#pragma once

// VpnStatusDesign and VpnStatusDesignFlag: the look in which the home screen shows the
// tunnel's state, as the server chooses it per account. The flag is one process-wide value
// holder; it starts at gearC on every launch (it is never stored) and changes only when an
// account info reply names another design.
//
//   VpnStatusDesignFlag::applyServerDesign(info.vpnStatusDesign());
//   auto handle = VpnStatusDesignFlag::design().addScopedListener([] { redraw(); });

#include <string_view>

#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

enum class VpnStatusDesign { current, ring, capsule, accent, halo, arc, header, gearA, gearB, gearC, jelly, liquid, globe };

// "VpnStatusDesign." followed by the value's name.
std::string_view vpnStatusDesignName(VpnStatusDesign design);

class VpnStatusDesignFlag {
 public:
  // gearC until the server chose another design.
  static toolkit::async::ValueNotifier<VpnStatusDesign>& design();
  // The design a server name selects, after trimming and lower-casing: "ring" or "a",
  // "capsule" or "b", "accent" or "c", "halo" or "d", "arc" or "e", "header" or "f", "gear-a",
  // "gear-b", "gear-c", "jelly" or "g", "liquid" or "h", "globe" or "i", "current", "classic"
  // or "before"; anything else, the empty name too, is gearC. Never fails.
  static VpnStatusDesign parse(std::string_view text);
  // A text blank after trimming changes nothing; listeners hear only of a real change (a
  // name the parser does not know selects gearC, it does not keep the design before).
  static void applyServerDesign(std::string_view text);
};

}  // namespace korvel::app
