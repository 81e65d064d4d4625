#include "native/draxo/lifecycle/bounded_id_set.h"

namespace korvel::core::lifecycle {

void BoundedIDSet::add(std::string id) {
  if (_capacity == 0 || !_ids.insert(id).second) return;
  _order.push_back(std::move(id));
  while (_order.size() > _capacity) {
    _ids.erase(_order.front());
    _order.pop_front();
  }
}

}  // namespace korvel::core::lifecycle
