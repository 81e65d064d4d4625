#include "windows/vpn_bridge/lifecycle/draxo_shutdown.h"

#include <mutex>

#include "windows/vpn_bridge/draxo/owned/operation_steps.h"
#include "windows/vpn_bridge/draxo/owned/owned_registry.h"
#include "windows/vpn_bridge/draxo/start/start_task.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

owned_draxo::OperationPtr CancelDraxoOperationForShutdown(VpnBridge& bridge) {
  owned_draxo::OperationPtr operation;
  {
    std::lock_guard guard(bridge.draxoOperations.lock);
    operation = bridge.draxoOperations.current;
    if (operation) owned_draxo::CancelOwnedOperation(*operation);
  }
  if (operation) owned_draxo::RunReleaseAction(*operation);
  return operation;
}

void EndDraxoOperationThroughCore(const owned_draxo::OperationPtr& operation) {
  if (operation) owned_draxo::RunReleaseAction(*operation);
}

void FinishDraxoOperationAtShutdown(VpnBridge& bridge, const owned_draxo::OperationPtr& operation) {
  if (!operation || !owned_draxo::IsCurrentOperation(bridge.draxoOperations, operation)) return;
  if (!CleanUpOwnedOperation(bridge, *operation)) {
    bridge.log.write("WARNING: original DRAXO shutdown cleanup remains unconfirmed");
  }
  owned_draxo::RetireDrainedOperation(bridge.draxoOperations, operation);
}

}  // namespace korvel::runner
