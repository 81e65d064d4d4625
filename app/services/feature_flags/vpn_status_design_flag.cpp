#include "app/services/feature_flags/vpn_status_design_flag.h"

#include "app/services/local_stores/store_text.h"

namespace korvel::app {

toolkit::async::ValueNotifier<std::string>& VpnStatusDesignFlag::design() {
  static auto* design = new toolkit::async::ValueNotifier<std::string>();
  return *design;
}

std::string VpnStatusDesignFlag::parse(std::string_view text) {
  return local_stores::asciiLower(local_stores::trimmed(text));
}

void VpnStatusDesignFlag::applyServerDesign(std::string_view text) {
  std::string parsed = parse(text);
  if (parsed.empty()) return;
  design().setValue(std::move(parsed));
}

}  // namespace korvel::app
