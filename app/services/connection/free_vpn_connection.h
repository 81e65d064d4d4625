#pragma once

// FreeVpnConnection: the free tier's connection, static members only. It turns the
// account's saved free configuration into a connectable free service: it asks the backend
// for a free session, verifies the signed Draxo profile that comes with it and builds the
// service the connect starts with the Draxo protocol; it keeps the last good allocation
// sealed on disk for a connect while the backend is out of reach.
//
//   FreeAllocationResult got = co_await FreeVpnConnection::allocateSavedDetailed(isCurrent);
//   if (got.service) ...            // "free:<session id>", ready to connect
//   else if (got.error) ...         // got.error->reason, e.g. "free_validation"
//   else ...                        // abandoned: no longer current

#include <functional>
#include <optional>

#include "app/features/free_tier/free_vpn_error.h"
#include "app/models/active_service.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// At most one part is present; neither means the request was abandoned as no longer current.
struct FreeAllocationResult {
  std::optional<FreeVpnError> error;
  ActiveServicePtr service;
};

class FreeVpnConnection {
 public:
  // Allocates a free session for the account's saved free configuration. Concurrent calls
  // share the allocation in flight; each caller's own test decides whether it gets its answer.
  static toolkit::async::Future<FreeAllocationResult> allocateSavedDetailed(std::function<bool()> isCurrent);
};

}  // namespace korvel::app
