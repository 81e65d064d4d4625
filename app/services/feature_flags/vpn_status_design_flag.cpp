#include "app/services/feature_flags/vpn_status_design_flag.h"

#include <array>
#include <string>
#include <utility>

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

namespace {

constexpr std::array<std::pair<std::string_view, VpnStatusDesign>, 23> kServerNames = {{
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

}  // namespace

std::string_view vpnStatusDesignName(VpnStatusDesign design) {
  switch (design) {
    case VpnStatusDesign::current: return "VpnStatusDesign.current";
    case VpnStatusDesign::ring: return "VpnStatusDesign.ring";
    case VpnStatusDesign::capsule: return "VpnStatusDesign.capsule";
    case VpnStatusDesign::accent: return "VpnStatusDesign.accent";
    case VpnStatusDesign::halo: return "VpnStatusDesign.halo";
    case VpnStatusDesign::arc: return "VpnStatusDesign.arc";
    case VpnStatusDesign::header: return "VpnStatusDesign.header";
    case VpnStatusDesign::gearA: return "VpnStatusDesign.gearA";
    case VpnStatusDesign::gearB: return "VpnStatusDesign.gearB";
    case VpnStatusDesign::gearC: return "VpnStatusDesign.gearC";
    case VpnStatusDesign::jelly: return "VpnStatusDesign.jelly";
    case VpnStatusDesign::liquid: return "VpnStatusDesign.liquid";
    case VpnStatusDesign::globe: return "VpnStatusDesign.globe";
  }
  return "VpnStatusDesign.gearC";
}

toolkit::async::ValueNotifier<VpnStatusDesign>& VpnStatusDesignFlag::design() {
  static auto* design = new toolkit::async::ValueNotifier<VpnStatusDesign>(parse(""));
  return *design;
}

VpnStatusDesign VpnStatusDesignFlag::parse(std::string_view text) {
  const std::string key = text::trimmedAsciiLower(text);
  if (key == "before") return VpnStatusDesign::current;
  for (const auto& [name, design] : kServerNames) {
    if (key == name) return design;
  }
  return VpnStatusDesign::gearC;
}

void VpnStatusDesignFlag::applyServerDesign(std::string_view text) {
  if (text::trim(text).empty()) return;
  const VpnStatusDesign parsed = parse(text);
  if (parsed != design().value()) design().setValue(parsed);
}

}  // namespace korvel::app
