#pragma once

// BlockedOsStart: the blocked-site notice start of one Draxo start. Its owner holds the
// custody (account, random epoch and nonce, profile digest, service); the rest is learnt from
// the native side's snapshots or set as the start goes from prepared to dispatched, ready
// and retired. BlockedOsNotifications keeps at most one active start.
//
//   request.set("block_notice_configuration", start->configuration());   // with the connect
//   EncodableMap ask = start->selectors();   // every "blockNotice" request starts from these

#include <cstdint>
#include <optional>
#include <string>

#include "app/services/notifications/blocked/custody/blocked_os_owner.h"
#include "app/services/notifications/blocked/notices/blocked_os_rule_gate.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/channels/encodable_value.h"

namespace korvel::app {

class BlockedOsStart {
 public:
  // The clock paces the start's notices and must outlive it.
  BlockedOsStart(BlockedOsOwnerPtr owner, std::string authBinding, std::optional<std::string> analyticsOwner,
                 const time::Clock& clock);

  // {"draxo_request": "block_notice_snapshot", "owner_epoch", "command_nonce", "auth_binding"}.
  toolkit::channels::EncodableMap selectors() const;
  // What the native side shows and checks: schema, enabled, permission, the custody values,
  // and the texts in the app's language (the body with "{site}" and "{rule}" left in).
  toolkit::channels::EncodableMap configuration() const;

  // The Draxo start is about to send the connect that carries this start.
  void markHandedToRunner() { dispatched = true; }
  bool handedToRunner() const { return dispatched; }
  // The native side answered a valid snapshot at least once.
  bool ready() const { return profileScope.has_value(); }
  bool retired() const { return owner->retired(); }
  // "authorized", "denied" or "unknown".
  const std::string& notificationPermission() const { return permission; }

  const BlockedOsOwnerPtr owner;
  const std::string authBinding;
  const std::optional<std::string> analyticsOwner;

  // Learnt from the native side.
  std::optional<std::string> profileScope;
  std::optional<std::string> historyGeneration;
  std::optional<std::string> appliedPayloadSha256;
  std::optional<std::string> ownerStartHistoryGeneration;
  std::uint64_t nativeGeneration = 0;
  bool nativeNoticeProducer = false;

  bool dispatched = false;
  // The rules are a company's: from the profile or a company event; never cleared.
  bool company = false;
  // Wanted by the user and permitted by the system.
  bool enabled = false;
  std::string permission = "unknown";

  toolkit::async::Timer pollTimer;
  bool polling = false;
  BlockedOsRuleGate gate;
};
using BlockedOsStartPtr = std::shared_ptr<BlockedOsStart>;

}  // namespace korvel::app
