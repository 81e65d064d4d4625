/*
 * Builds the two maps a notice start sends to the native side: the selectors that begin a request
 * and the configuration that goes with the connect. Both repeat the owner's epoch and nonce and
 * the auth binding, the values a snapshot must later echo to be accepted.
 */
#include "app/services/notifications/blocked/blocked_os_start.h"

#include <cstdint>
#include <utility>

#include "app/localization/app_locale.h"
#include "app/services/notifications/blocked/notices/blocked_os_text.h"

namespace korvel::app {

namespace channels = toolkit::channels;

BlockedOsStart::BlockedOsStart(BlockedOsOwnerPtr owner, std::string authBinding,
                               std::optional<std::string> analyticsOwner, const time::Clock& clock)
    : owner(std::move(owner)), authBinding(std::move(authBinding)), analyticsOwner(std::move(analyticsOwner)),
      gate(clock) {}

// Names the snapshot request by default; a caller asking for something else sets "draxo_request"
// again on its copy.
channels::EncodableMap BlockedOsStart::selectors() const {
  channels::EncodableMap map;
  map.set("draxo_request", "block_notice_snapshot");
  map.set("owner_epoch", owner->ownerEpoch());
  map.set("command_nonce", owner->commandNonce());
  map.set("auth_binding", authBinding);
  return map;
}

channels::EncodableMap BlockedOsStart::configuration() const {
  // Language and company flag are read at each call, so a configuration built earlier keeps its
  // old texts after either changes.
  const BlockedOsText text = BlockedOsText::forSource(AppLocale::code(), company);
  channels::EncodableMap map;
  map.set("schema_version", std::int32_t{1});
  map.set("enabled", enabled);
  map.set("permission", permission);
  map.set("owner_epoch", owner->ownerEpoch());
  map.set("auth_binding", authBinding);
  map.set("payload_sha256", owner->payloadSha256());
  map.set("command_nonce", owner->commandNonce());
  map.set("service_id", owner->serviceId());
  map.set("title", text.title);
  map.set("body", text.body);
  map.set("action_title", text.actionTitle);
  return map;
}

}  // namespace korvel::app
