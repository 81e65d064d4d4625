#pragma once

// BlockedOsLedger: which blocked-site notifications are on screen and which notice each id
// slot showed last. The ids issued are kept app-wide ("notifications.blocked_os_owned_ids.v1")
// so a later run can withdraw them; the taps record ("notifications.blocked_os_taps.v1", per
// account) lets a tap prove it belongs to the current epoch's notice in its slot.
//
//   if (co_await BlockedOsLedger::remember(notice)) show(notice);
//   for (int id : co_await BlockedOsLedger::inventory()) cancel(id);
//   co_await BlockedOsLedger::forgetInventory();

#include <optional>
#include <set>
#include <string>

#include "app/services/notifications/blocked/custody/blocked_os_notice.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class BlockedOsLedger {
 public:
  static constexpr const char* kOwnedIdsKey = "notifications.blocked_os_owned_ids.v1";
  static constexpr const char* kTapsKey = "notifications.blocked_os_taps.v1";

  // Records the notice's id as issued and its notice id in its slot; true when both were
  // stored while the owner stayed current.
  static toolkit::async::Future<bool> remember(BlockedOsNotice notice);
  // The ids issued and not yet withdrawn, this run's and the stored ones.
  static toolkit::async::Future<std::set<int>> inventory();
  static toolkit::async::Future<void> forgetInventory();
  // The slot `id` (none: any) last showed `noticeId` for this owner's epoch.
  static toolkit::async::Future<bool> ownsTap(BlockedOsOwnerPtr owner, std::optional<int> id, std::string noticeId);
  // Forgets this run's memory (tests).
  static void reset();
};

}  // namespace korvel::app
