#include "app/widgets/home/vpn_status_design.h"

#include <array>
#include <string>
#include <utility>

#include "app/services/feature_flags/vpn_status_design_flag.h"

namespace korvel::app {

VpnStatusDesign vpnStatusDesignNamed(std::string_view name) {
  const std::string key = VpnStatusDesignFlag::parse(name);
  static constexpr std::array<std::pair<std::string_view, VpnStatusDesign>, 23> names = {{
      {"ring", VpnStatusDesign::ring},       {"a", VpnStatusDesign::ring},
      {"capsule", VpnStatusDesign::capsule}, {"b", VpnStatusDesign::capsule},
      {"accent", VpnStatusDesign::accent},   {"c", VpnStatusDesign::accent},
      {"halo", VpnStatusDesign::halo},       {"d", VpnStatusDesign::halo},
      {"arc", VpnStatusDesign::arc},         {"e", VpnStatusDesign::arc},
      {"header", VpnStatusDesign::header},   {"f", VpnStatusDesign::header},
      {"gear-a", VpnStatusDesign::gearA},    {"gear-b", VpnStatusDesign::gearB},
      {"gear-c", VpnStatusDesign::gearC},    {"jelly", VpnStatusDesign::jelly},
      {"g", VpnStatusDesign::jelly},         {"liquid", VpnStatusDesign::liquid},
      {"h", VpnStatusDesign::liquid},        {"globe", VpnStatusDesign::globe},
      {"i", VpnStatusDesign::globe},         {"current", VpnStatusDesign::current},
      {"classic", VpnStatusDesign::current},
  }};
  if (key == "before") return VpnStatusDesign::current;
  for (const auto& [text, design] : names) {
    if (key == text) return design;
  }
  return VpnStatusDesign::gearC;
}

VpnStatusDesign currentVpnStatusDesign() { return vpnStatusDesignNamed(VpnStatusDesignFlag::design().value()); }

}  // namespace korvel::app
