#pragma once

// RunDraxoRenewTask: the worker task of a "renew" call. It gives the running owned start a
// new signed profile and trust roots in the core and, when the core renewed it, publishes
// the renewal's features. Runs under `engineLock`; no time limit beyond the lock and the
// core.
//
// Answers: true renewed; false refused by the core (the operation keeps its earlier
// features); OPERATION_UNKNOWN when the operation stopped being current or was cancelled
// before the core was asked. Log lines:
//   "DRAXO: original owned profile renewed" / "DRAXO: original owned renewal refused"

#include <string>

#include "windows/vpn_bridge/bridge_result.h"
#include "windows/vpn_bridge/draxo/state/owned_operation.h"

namespace korvel::runner {
class VpnBridge;
}

namespace korvel::runner::owned_draxo {

inline constexpr const char* kNoRenewReceipt = "ERR no owned renew receipt";

struct RenewRequest {
  std::string profile;
  std::string trustRoots;
  std::string features;
  bool forceDraxo1 = false;
};

void RunDraxoRenewTask(VpnBridge& bridge, const BridgeResult& reply, const RenewRequest& request,
                       const OperationPtr& operation);

}  // namespace korvel::runner::owned_draxo
