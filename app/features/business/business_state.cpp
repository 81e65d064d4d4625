/*
 * Collects non-empty service ids into one process-wide set, where an id seen again changes
 * nothing.
 */
#include "app/features/business/business_state.h"

namespace korvel::app {

BusinessState& BusinessState::instance() {
  // Allocated once and never deleted, so it outlives static destruction.
  static BusinessState* state = new BusinessState();
  return *state;
}

void BusinessState::corporateServicesSeen(const std::vector<std::string>& serviceIds) {
  for (const std::string& id : serviceIds) {
    if (!id.empty()) _seen.insert(id);
  }
}

}  // namespace korvel::app
