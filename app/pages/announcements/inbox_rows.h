#pragma once

// The inbox screen's rows: the kept announcements and server notifications as one list,
// newest first (an announcement by its publication time, a notification by its creation
// time; equal times keep announcements first, then the feeds' own order).
//
//   std::vector<InboxRow> rows = inboxRows(InboxItems::announcements(), InboxItems::notifications());

#include <cstdint>
#include <string>
#include <vector>

#include "app/models/announcement.h"
#include "app/models/server_notification.h"
#include "app/services/notifications/inbox_items.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

struct InboxRow {
  InboxItemKind kind = InboxItemKind::announcement;
  std::int64_t id = 0;
  std::string title;
  std::string body;
  // "news", "offer", ... for an announcement; "push" for a server notification.
  std::string noticeKind;
  time::MicroTime at{};
  bool unread = false;
  // Where the item leads: an announcement's action link, a notification's payload.
  std::string link;

  // "inbox-row-announcement-7", "inbox-row-notification-501".
  std::string keyName() const;
};

std::vector<InboxRow> inboxRows(const std::vector<Announcement>& announcements,
                                const std::vector<ServerNotification>& notifications);

}  // namespace korvel::app
