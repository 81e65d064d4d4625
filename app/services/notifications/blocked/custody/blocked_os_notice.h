#pragma once

// BlockedOsNotice: one blocked-site notification of a notice start: its id slot (43000 plus
// the event's sequence number modulo 64), a random notice id, and the texts in the user's
// language. Its payload travels with the notification and comes back with its taps.
//
//   BlockedOsNotice notice{owner, 43000 + seq % 64, newNoticeId(), text.title, body, text.actionTitle};
//   if (notice.valid()) co_await LocalNotifier::showBlockedOwned(notice);

#include <string>

#include "app/services/notifications/blocked/custody/blocked_os_owner.h"

namespace korvel::app {

struct BlockedOsNotice {
  static constexpr int kFirstId = 43000;
  static constexpr int kLastId = 43063;
  static constexpr const char* kPayloadKind = "blocked_site_native_v1";

  BlockedOsOwnerPtr owner;
  int id = kFirstId;
  std::string noticeId;
  std::string title;
  std::string body;
  std::string actionTitle;

  // A version-4 style lower-case notice id; title and action title 1 to 128 UTF-16 units,
  // body 1 to 768; an id in the block-notice range.
  bool valid() const;
  // {"kind": "blocked_site_native_v1", "owner_epoch": ..., "notice_id": ...}
  std::string payload() const;

  static bool isBlockedId(int id) { return id >= kFirstId && id <= kLastId; }
  // A JSON object whose "kind" is "blocked_site_native_v1".
  static bool isBlockedPayload(const std::string& payload);
};

}  // namespace korvel::app
