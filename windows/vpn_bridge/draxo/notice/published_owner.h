#pragma once

// Whether a captured operation is still the one a block-notice request may reach: the
// registry's current operation, published and not cancelled. This is the registry's
// published-operation look-up for the operation's own id, compared with the operation
// itself; it takes the registry lock for the check only.

#include "windows/vpn_bridge/draxo/state/owned_operation.h"

namespace korvel::runner {

bool IsPublishedOwner(owned_draxo::OwnedOperationRegistry& registry, const owned_draxo::OperationPtr& operation);

}  // namespace korvel::runner
