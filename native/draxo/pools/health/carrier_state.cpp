#include "native/draxo/pools/health/carrier_state.h"

#include <utility>

namespace korvel::core::pools {

carrierState::carrierState(int slot_, draxo::SessionPtr session) : slot(slot_), m(std::move(session)) {
  if (m) raw = m->Transport();
}

}  // namespace korvel::core::pools
