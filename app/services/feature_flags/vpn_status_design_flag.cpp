#include "app/services/feature_flags/vpn_status_design_flag.h"

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

toolkit::async::ValueNotifier<std::string>& VpnStatusDesignFlag::design() {
  static auto* design = new toolkit::async::ValueNotifier<std::string>();
  return *design;
}

std::string VpnStatusDesignFlag::parse(std::string_view text) {
  return text::asciiLower(text::trim(text));
}

void VpnStatusDesignFlag::applyServerDesign(std::string_view text) {
  std::string parsed = parse(text);
  if (parsed.empty()) return;
  design().setValue(std::move(parsed));
}

}  // namespace korvel::app
