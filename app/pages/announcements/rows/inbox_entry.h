#pragma once

// InboxEntry: one row of the inbox: exactly one announcement, server notification or logged
// reminder, with what the page needs of it whatever it is.
//
//   identity   "announcement:7", "push:501", "local:41002"
//   time       published (announcement), created (notification), fires at (reminder)
//   unread     no read time yet
//   setHidden  the item's own store hides or restores it (true when confirmed)
//
//   std::vector<InboxEntry> rows = inboxEntries({.announcements = ..., .reminders = ...,
//                                                .notifications = ..., .now = now});

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/models/announcement.h"
#include "app/models/server_notification.h"
#include "app/pages/announcements/filters/inbox_filter.h"
#include "app/services/notifications/reminders/reminder_log.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/material/icon.h"

namespace korvel::app {

class InboxEntry {
 public:
  static InboxEntry announcement(Announcement item) { return InboxEntry(std::move(item)); }
  static InboxEntry notification(ServerNotification item) { return InboxEntry(std::move(item)); }
  static InboxEntry reminder(LoggedReminder item) { return InboxEntry(std::move(item)); }

  const Announcement* asAnnouncement() const { return std::get_if<Announcement>(&_item); }
  const ServerNotification* asNotification() const { return std::get_if<ServerNotification>(&_item); }
  const LoggedReminder* asReminder() const { return std::get_if<LoggedReminder>(&_item); }

  std::string identity() const;
  const std::string& title() const;
  const std::string& body() const;
  time::MicroTime time() const;
  bool isUnread() const;
  bool matches(InboxFilter filter) const;
  toolkit::ui::IconData icon() const;
  toolkit::async::Future<bool> setHidden(bool hidden) const;

  friend bool operator==(const InboxEntry&, const InboxEntry&) = default;

 private:
  using Item = std::variant<Announcement, ServerNotification, LoggedReminder>;
  explicit InboxEntry(Item item) : _item(std::move(item)) {}
  Item _item;
};

struct InboxSources {
  std::vector<Announcement> announcements;
  std::vector<LoggedReminder> reminders;
  std::vector<ServerNotification> notifications;
  // The hidden view: the hidden rows the backend gave stand in for the announcements and the
  // notifications, and the reminders listed are the hidden ones.
  bool hiddenView = false;
  std::vector<InboxEntry> hiddenRows;
  time::WallTime now;
};

// All rows of the view, newest first; reminders whose time lies after `now` are left out.
std::vector<InboxEntry> inboxEntries(const InboxSources& sources);

// The rows that match the filter, in their order.
std::vector<InboxEntry> filteredEntries(const std::vector<InboxEntry>& rows, InboxFilter filter);

// The unread rows that match the filter.
int unreadCountFor(const std::vector<InboxEntry>& rows, InboxFilter filter);

// The body as a one-line preview: every "#", "*", "_" and backtick removed, each line
// break a blank, trimmed.
std::string inboxPreview(std::string_view body);

// The row's time as the inbox shows it in the locale: the abbreviated month and day, ", ",
// the 24-hour time (the skeletons "MMMd" and "Hm"), in local time.
std::string inboxWhen(time::MicroTime at, const std::string& locale);

}  // namespace korvel::app
