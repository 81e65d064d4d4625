/*
 * Drops the map's references first, so popping _order destroys facets newest first.
 */
#include "platform/win/sim/sim_host.h"

namespace korvel::platform::win::sim {

SimHost::~SimHost() {
  _facets.clear();
  while (!_order.empty()) {
    _order.pop_back();
  }
}

}  // namespace korvel::platform::win::sim
