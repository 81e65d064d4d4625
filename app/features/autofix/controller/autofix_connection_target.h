#pragma once

// autofixConnectionTarget: the service that a reconnect after a trouble-shooter solution has
// to connect. For most solutions that is the service under check itself; a split solution
// (splitExisting, splitTrial, splitBuy) keeps the service as the exit and connects through
// the split entry service that the account's location split configuration names in front of
// it.
//
//   ActiveServicePtr target = autofixConnectionTarget(services, controller->chosen(), "42", splitConfig);
//   if (!target) stop("no target VPN");
//
// None when the service under check is not listed (or only as a guest's), when a split
// solution does not lead through this service's own split entry, or when the service to
// connect is a guest's, a company's or, for a split solution, has split tunnelling off.

#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "app/models/autofix/autofix_solution.h"
#include "app/models/location_split_config.h"

namespace korvel::app {

ActiveServicePtr autofixConnectionTarget(const ActiveServiceList& services, const std::optional<AutofixSolution>& solution,
                                         const std::string& serviceId,
                                         const std::optional<LocationSplitConfig>& splitConfig);

}  // namespace korvel::app
