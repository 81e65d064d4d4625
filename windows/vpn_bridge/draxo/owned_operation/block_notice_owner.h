#pragma once

// The block-notice owner binding: which owned Draxo operation later block-notice requests
// of the app belong to. The last connect that carried a valid notice configuration for an
// app-given operation id sets it (BindBlockNoticeOwner, connect_notice.h); nothing clears
// it. It keeps its operation alive after that operation ended: a stale binding simply no
// longer matches the live operation (HandleDraxoBlockNotice, block_notice_method.h).
//
// `ownerLock` guards `owner` and is never held together with the owned-operation
// registry's lock: a reader copies the bound operation out, lets the lock go, and only then
// asks the registry.

#include <mutex>
#include <string>

#include "windows/vpn_bridge/draxo/owned_operation/operation.h"

namespace korvel::runner {

struct BlockNoticeOwner {
  // The owner_epoch and command_nonce of the binding connect's configuration; empty at start.
  std::string ownerEpoch;
  std::string commandNonce;
  // The operation of that connect; none at start.
  owned_draxo::OperationPtr operation;
};

struct BlockNoticeBinding {
  std::mutex ownerLock;
  BlockNoticeOwner owner;
};

}  // namespace korvel::runner
