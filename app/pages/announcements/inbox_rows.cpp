/*
 * Merges two differently shaped feeds into one row type, so that the list can sort and draw them
 * alike. The rows hold the item's values at the time of the call; a later change in a feed shows
 * only after inboxRows is called again.
 */
#include "app/pages/announcements/inbox_rows.h"

#include <algorithm>

namespace korvel::app {

std::string InboxRow::keyName() const {
  // The kind is part of the key because ids are unique only within a feed: announcement 7 and
  // notification 7 may stand in the same list and need different keys.
  return std::string("inbox-row-") + (kind == InboxItemKind::announcement ? "announcement-" : "notification-") +
         std::to_string(id);
}

std::vector<InboxRow> inboxRows(const std::vector<Announcement>& announcements,
                                const std::vector<ServerNotification>& notifications) {
  std::vector<InboxRow> rows;
  rows.reserve(announcements.size() + notifications.size());
  for (const Announcement& a : announcements) {
    rows.push_back({.kind = InboxItemKind::announcement,
                    .id = a.id(),
                    .title = a.title(),
                    .body = a.body(),
                    .noticeKind = a.kind(),
                    .at = a.publishedAt(),
                    .unread = a.unread(),
                    .link = a.ctaUrl()});
  }
  for (const ServerNotification& n : notifications) {
    rows.push_back({.kind = InboxItemKind::notification,
                    .id = n.id(),
                    .title = n.title(),
                    .body = n.body(),
                    .noticeKind = "push",
                    .at = n.createdAt(),
                    .unread = n.unread(),
                    .link = n.payload()});
  }
  // Announcements were added first and the sort is stable, which is what settles the order of
  // equal times. A plain std::sort could swap such rows from one build to the next.
  std::stable_sort(rows.begin(), rows.end(), [](const InboxRow& a, const InboxRow& b) { return a.at > b.at; });
  return rows;
}

}  // namespace korvel::app
