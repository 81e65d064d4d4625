// The service an autofix flow brings up for the id it was started on.

#pragma once

#include <string>
#include <vector>

#include "app/models/active_service.h"

namespace korvel::app {

// The listed service of `serviceId` (the last one listed wins), else `selected` when it has
// that id, else for a free id the saved free service or the first free one listed; null when
// none fits. Pass a null `selected` to look at the list alone.
ActiveServicePtr autofixTargetService(const std::vector<ActiveServicePtr>& services, const ActiveServicePtr& selected,
                                      const ActiveServicePtr& savedFree, const std::string& serviceId);

}  // namespace korvel::app
