#include "app/services/draxo/renewal/draxo_revision_marks.h"

namespace korvel::app {

bool DraxoRevisionMarks::due(const std::string& serviceId, time::MonoTime now, time::Duration interval) {
  const auto it = _marks.find(serviceId);
  if (it != _marks.end() && now >= it->second && now - it->second < interval) return false;
  _marks[serviceId] = now;
  return true;
}

}  // namespace korvel::app
