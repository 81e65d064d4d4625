#include "native/draxo/capi/block_notice_reply.h"

#include "native/draxo/notice/block_notice.h"

namespace korvel::core::capi {

std::string blockNoticeReply(CoreState& state, std::string_view id, std::string_view request) {
  // The notice reads the operation's history only while the operation is the running one.
  notice::OwnedUse withOwned = [&state](std::string_view ownedId, const std::function<void()>& action) {
    return !state.ownedRuntime.WithOwned(ownedId, [&action](const std::shared_ptr<engine::Engine>&) {
      action();
      return runtime::Error();
    });
  };
  return notice::ownedBlockedNoticeRequest(id, request, withOwned);
}

}  // namespace korvel::core::capi
