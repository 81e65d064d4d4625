#include "windows/vpn_bridge/draxo/notice/connect_notice.h"

#include <mutex>
#include <utility>

#include "native/draxo/capi/exports/draxo_core.h"
#include "windows/vpn_bridge/channel_arguments.h"
#include "windows/vpn_bridge/draxo/core/core_binding.h"
#include "windows/vpn_bridge/draxo/notice/notice_texts.h"

namespace korvel::runner {

void SendAppRoutesToCore(VpnBridge& bridge, const toolkit::channels::EncodableMap& arguments) {
  const DraxoCoreBinding& core = bridge.draxoCore;
  if (!DraxoCoreHas(core, core.setAppRoutes)) return;
  const std::string routes = BuildAppRoutesJson(arguments);
  const auto reply = TakeCoreText(core, core.setAppRoutes(routes.c_str()));
  if (reply && reply->rfind(DRAXO_REPLY_ERROR, 0) == 0 && bridge.debugOutput != nullptr) {
    bridge.debugOutput->write("DRAXO app routes: " + *reply + "\n");
  }
}

std::string BindBlockNoticeOwner(VpnBridge& bridge, const toolkit::channels::EncodableMap& arguments,
                                 const owned_draxo::OperationPtr& operation) {
  if (!operation || operation->runnerMadeId) return {};
  const auto* value = arguments.find("block_notice_configuration");
  if (value == nullptr) return {};
  std::string configuration = BuildBlockNoticeConfigurationJson(arguments);
  if (configuration.empty()) return {};

  // A valid configuration is a map.
  const auto& map = value->get<toolkit::channels::EncodableMap>();
  BlockNoticeOwner owner{GetMapString(map, "owner_epoch"), GetMapString(map, "command_nonce"), operation};
  {
    std::lock_guard guard(bridge.blockNotice.ownerLock);
    std::swap(bridge.blockNotice.owner, owner);
  }
  // The binding that was replaced lets its operation go here, outside the owner lock.
  return configuration;
}

}  // namespace korvel::runner
