#include "app/pages/home/connection/health/state/home_health_state.h"

namespace korvel::app {

bool HomeHealthState::_autofixWindowOpen(const HomeAutofixOwner& owner) const {
  return _autofixOffWindow && !_autofixOffWindow->closed && _autofixOffWindow->owner.get() == &owner;
}

}  // namespace korvel::app
