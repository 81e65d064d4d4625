#include "windows/vpn_bridge/draxo/notice/block_notice_method.h"

#include <mutex>
#include <utility>

#include "windows/vpn_bridge/channel_arguments.h"
#include "windows/vpn_bridge/draxo/core/core_binding.h"
#include "windows/vpn_bridge/draxo/notice/notice_texts.h"
#include "windows/vpn_bridge/draxo/owned_operation/operation_registry.h"

namespace korvel::runner {

namespace {

// The operation is the registry's current one, published and not cancelled.
bool isPublishedOwner(VpnBridge& bridge, const owned_draxo::OperationPtr& operation) {
  return operation && owned_draxo::FindPublishedOwnedOperation(bridge.draxoOperations, operation->id) == operation;
}

using toolkit::channels::EncodableMap;
using toolkit::channels::EncodableValue;

// The bound operation when the request names the binding's owner epoch and command nonce.
owned_draxo::OperationPtr boundOperation(VpnBridge& bridge, const std::string& ownerEpoch,
                                         const std::string& commandNonce) {
  std::lock_guard guard(bridge.blockNotice.ownerLock);
  const BlockNoticeOwner& owner = bridge.blockNotice.owner;
  if (owner.ownerEpoch != ownerEpoch || owner.commandNonce != commandNonce) return nullptr;
  return owner.operation;
}

}  // namespace

void HandleDraxoBlockNotice(VpnBridge& bridge, const toolkit::channels::MethodCall& call,
                            toolkit::channels::MethodResult methodResult) {
  BridgeResult result(std::move(methodResult), bridge.log, call.method);
  const EncodableValue unsupported{std::string(kBlockNoticeUnsupportedReply)};

  const EncodableMap* arguments = call.argumentMap();
  const DraxoCoreBinding& core = bridge.draxoCore;
  if (arguments == nullptr || !DraxoCoreHas(core, core.blockNotice)) {
    result.success(unsupported);
    return;
  }

  // The owner lock is let go before the registry is asked.
  const auto operation =
      boundOperation(bridge, GetMapString(*arguments, "owner_epoch"), GetMapString(*arguments, "command_nonce"));
  if (!operation || operation->runnerMadeId || !isPublishedOwner(bridge, operation)) {
    result.success(unsupported);
    return;
  }

  std::string configuration;
  if (GetMapString(*arguments, "draxo_request") == kBlockNoticeConfigureRequest) {
    configuration = BuildBlockNoticeConfigurationJson(*arguments);
    if (configuration.empty()) {
      result.success(unsupported);
      return;
    }
  }
  std::string request = BuildBlockNoticeRequestJson(*arguments, configuration);

  RunOnBridgeWorker(bridge, result, [&bridge, operation, request = std::move(request)](BridgeResult r) {
    RunBlockNoticeTask(bridge, operation, request, std::string(kBlockNoticeUnsupportedReply), r);
  });
}

void RunBlockNoticeTask(VpnBridge& bridge, const owned_draxo::OperationPtr& operation, const std::string& request,
                        const std::string& fallback, const BridgeResult& result) {
  std::lock_guard engine(bridge.engineLock);
  const DraxoCoreBinding& core = bridge.draxoCore;
  if (!DraxoCoreHas(core, core.blockNotice) || !isPublishedOwner(bridge, operation)) {
    result.success(EncodableValue(fallback));
    return;
  }
  auto reply = TakeCoreText(core, core.blockNotice(operation->id.c_str(), request.c_str()));
  result.success(EncodableValue(reply ? std::move(*reply) : fallback));
}

}  // namespace korvel::runner
