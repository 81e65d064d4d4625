#include "windows/vpn_bridge/draxo/owned/renew_task.h"

#include <mutex>

#include "native/draxo/capi/exports/draxo_core.h"
#include "windows/vpn_bridge/draxo/owned/operation_steps.h"
#include "windows/vpn_bridge/draxo/owned/owned_registry.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner::owned_draxo {

void RunDraxoRenewTask(VpnBridge& bridge, const BridgeResult& reply, const RenewRequest& request,
                       const OperationPtr& operation) {
  std::lock_guard engine(bridge.engineLock);
  {
    std::lock_guard guard(bridge.draxoOperations.lock);
    if (bridge.draxoOperations.current != operation || operation->cancelled.load()) {
      reply.error(channel_error::kRenewAdmissionExpired);
      return;
    }
  }
  if (operation->cancelled.load()) {
    reply.error(channel_error::kRenewCancelled);
    return;
  }
  const DraxoCoreBinding& core = bridge.draxoCore;
  const std::string answer = TakeCoreText(core, core.renewOwned(operation->id.c_str(), request.profile.c_str(),
                                                                request.trustRoots.c_str(), request.features.c_str(),
                                                                request.forceDraxo1 ? 1 : 0))
                                 .value_or(kNoRenewReceipt);
  bool renewed = false;
  if (answer == DRAXO_REPLY_OK) {
    renewed = PublishOwnedRenewal(*operation, [&] {
      bridge.activeFeatures = request.features;
      bridge.activeForceDraxo1 = request.forceDraxo1;
    });
  }
  bridge.log.write(renewed ? "DRAXO: original owned profile renewed" : "DRAXO: original owned renewal refused");
  reply.success(toolkit::channels::EncodableValue(renewed));
}

}  // namespace korvel::runner::owned_draxo
