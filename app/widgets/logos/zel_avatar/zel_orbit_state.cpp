/*
 * Maps each face state to fixed text; a value outside the enum reads as idle, matching the clock's
 * choice of motion.
 */
#include "app/widgets/logos/zel_avatar/zel_orbit_state.h"

namespace korvel::app {

std::string_view toString(ZelOrbitState state) {
  switch (state) {
    case ZelOrbitState::idle: return "ZelOrbitState.idle";
    case ZelOrbitState::listen: return "ZelOrbitState.listen";
    case ZelOrbitState::think: return "ZelOrbitState.think";
    case ZelOrbitState::speak: return "ZelOrbitState.speak";
  }
  return "ZelOrbitState.idle";
}

}  // namespace korvel::app
