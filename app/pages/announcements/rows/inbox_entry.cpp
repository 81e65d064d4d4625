/*
 * Gives the three kinds of inbox item one interface and builds the page's list from them. Each
 * accessor visits the variant and hands the question to the item it holds or to that item's store.
 * inboxEntries gathers, sorts and returns the rows; filteredEntries and unreadCountFor then work
 * on such a list through the same matches rule, so a filter's count agrees with the rows it shows.
 */
#include "app/pages/announcements/rows/inbox_entry.h"

#include <algorithm>

#include "app/pages/announcements/icons/inbox_entry_icon.h"
#include "app/pages/announcements/sheet/notice_kind_icon.h"
#include "app/services/notifications/inbox/announcements.h"
#include "app/services/notifications/inbox/server_notifications.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// Merges several lambdas into one callable whose overloads std::visit picks from by the held type.
// Since a visitor must accept every alternative, a new type in Item normally fails to compile
// until each visit handles it.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Lets Overloaded{...} deduce its base types from the lambdas, whose types cannot be written out.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

// Ids are unique at most within their own source, so the prefix keeps announcement 7 and reminder
// 7 apart.
std::string InboxEntry::identity() const {
  return std::visit(Overloaded{[](const Announcement& a) { return "announcement:" + std::to_string(a.id()); },
                               [](const ServerNotification& n) { return "push:" + std::to_string(n.id()); },
                               [](const LoggedReminder& r) { return "local:" + std::to_string(r.id); }},
                    _item);
}

// The lambdas spell out their reference return type because plain deduction would yield a string
// copy, and the method would then return a reference to a destroyed temporary. Callers must not
// keep the result longer than the entry.
const std::string& InboxEntry::title() const {
  return std::visit(Overloaded{[](const Announcement& a) -> const std::string& { return a.title(); },
                               [](const ServerNotification& n) -> const std::string& { return n.title(); },
                               [](const LoggedReminder& r) -> const std::string& { return r.title; }},
                    _item);
}

const std::string& InboxEntry::body() const {
  return std::visit(Overloaded{[](const Announcement& a) -> const std::string& { return a.body(); },
                               [](const ServerNotification& n) -> const std::string& { return n.body(); },
                               [](const LoggedReminder& r) -> const std::string& { return r.body; }},
                    _item);
}

// std::visit needs one return type from all lambdas, so the reminder's wall time is converted;
// this also makes times comparable across item types when sorting.
time::MicroTime InboxEntry::time() const {
  return std::visit(Overloaded{[](const Announcement& a) { return a.publishedAt(); },
                               [](const ServerNotification& n) { return n.createdAt(); },
                               [](const LoggedReminder& r) { return time::toMicroTime(r.firesAt); }},
                    _item);
}

bool InboxEntry::isUnread() const {
  return std::visit(Overloaded{[](const Announcement& a) { return a.unread(); },
                               [](const ServerNotification& n) { return n.unread(); },
                               [](const LoggedReminder& r) { return !r.readAt.has_value(); }},
                    _item);
}

// For announcements the filter alone decides, so they all match or all fail together; the other
// two are judged by their category.
bool InboxEntry::matches(InboxFilter filter) const {
  return std::visit(
      Overloaded{[&](const Announcement&) { return InboxFilterCopy::matchesAnnouncement(filter); },
                 [&](const ServerNotification& n) { return InboxFilterCopy::matchesServerCategory(filter, n.category()); },
                 [&](const LoggedReminder& r) { return InboxFilterCopy::matchesReminderCategory(filter, r.category); }},
      _item);
}

// Exactly one of the three arguments is set in each case; the other two stay nullopt.
toolkit::ui::IconData InboxEntry::icon() const {
  return std::visit(
      Overloaded{[](const Announcement& a) { return inboxEntryIcon(noticeKindIcon(a.kind()), std::nullopt, std::nullopt); },
                 [](const ServerNotification& n) { return inboxEntryIcon(std::nullopt, std::nullopt, n.category()); },
                 [](const LoggedReminder& r) { return inboxEntryIcon(std::nullopt, r.category, std::nullopt); }},
      _item);
}

toolkit::async::Future<bool> InboxEntry::setHidden(bool hidden) const {
  return std::visit(Overloaded{[&](const Announcement& a) { return Announcements::setHidden(a, hidden); },
                               [&](const ServerNotification& n) { return ServerNotifications::setHidden(n, hidden); },
                               [&](const LoggedReminder& r) { return ReminderLog::setHidden(r, hidden); }},
                    _item);
}

// Rows are added as announcements, reminders, then notifications, and that order shows again
// wherever times are equal.
std::vector<InboxEntry> inboxEntries(const InboxSources& sources) {
  std::vector<InboxEntry> rows;
  if (sources.hiddenView) {
    rows = sources.hiddenRows;
  } else {
    for (const Announcement& a : sources.announcements) rows.push_back(InboxEntry::announcement(a));
  }
  for (const LoggedReminder& r : sources.reminders) {
    // A reminder is listed only in the view that equals its hidden flag: a hidden one gives true
    // == false in the normal view and is skipped.
    if (r.hidden == sources.hiddenView && r.delivered(sources.now)) rows.push_back(InboxEntry::reminder(r));
  }
  if (!sources.hiddenView) {
    for (const ServerNotification& n : sources.notifications) rows.push_back(InboxEntry::notification(n));
  }
  // The comparison must stay strict, since >= would break the ordering std::stable_sort requires.
  // Stability keeps rows with equal times in the order they were added.
  std::stable_sort(rows.begin(), rows.end(), [](const InboxEntry& a, const InboxEntry& b) { return a.time() > b.time(); });
  return rows;
}

std::vector<InboxEntry> filteredEntries(const std::vector<InboxEntry>& rows, InboxFilter filter) {
  std::vector<InboxEntry> out;
  for (const InboxEntry& row : rows) {
    if (row.matches(filter)) out.push_back(row);
  }
  return out;
}

int unreadCountFor(const std::vector<InboxEntry>& rows, InboxFilter filter) {
  return static_cast<int>(
      std::count_if(rows.begin(), rows.end(), [&](const InboxEntry& r) { return r.isUnread() && r.matches(filter); }));
}

// Works byte by byte, which leaves UTF-8 text intact because the compared characters are ASCII and
// never occur inside a multi-byte sequence. "# Hi\r\n*all*" becomes " Hi all" and, once trimmed,
// "Hi all". Markers are dropped wherever they stand, so "a_b" becomes "ab".
std::string inboxPreview(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '#' || c == '*' || c == '_' || c == '`') continue;
    // Skips only the "\r" of a "\r\n" pair; its "\n" then adds the single blank. A lone "\r" still
    // becomes a blank of its own.
    if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') continue;  // one break, one blank
    out.push_back(c == '\n' || c == '\r' ? ' ' : c);
  }
  return std::string(text::trim(out));
}

}  // namespace korvel::app
