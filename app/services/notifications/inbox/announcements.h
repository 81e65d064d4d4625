#pragma once

// Announcements: the news the backend publishes for all users of a language, as the inbox
// holds them for the signed-in account (one process-wide store). The list and the unread
// count (the server's count) are notifiers; the store keeps them in the slot
// "announcements_cache_v1" for the next start, marks items read, clicked, dismissed and
// hidden, and decides which announcement is offered as a pop-up (at most once per account
// on this installation, remembered in "announcements_popup_seen_v1").
//
//   co_await Announcements::restore();            // the account's slot, at start
//   co_await Announcements::refresh();            // at most every 120 s unless forced
//   auto handle = Announcements::items().addScopedListener(redraw);
//   Announcements::markRead(item).ignore();
//   std::optional<Announcement> popup = co_await Announcements::popupDue();
//
// Another account's items are never shown: every operation first checks whose the store
// is, and a store of another owner starts empty.

#include <optional>
#include <string>
#include <vector>

#include "app/models/announcement.h"
#include "app/services/notifications/inbox/store/inbox_feed_store.h"
#include "app/services/notifications/server_calls/server_feed_calls.h"

namespace korvel::app {

struct AnnouncementsTraits {
  using Record = Announcement;
  using Feed = AnnouncementsFeed;
  static constexpr const char* kSlot = "announcements_cache_v1";
  static constexpr const char* kPopupSeenSlot = "announcements_popup_seen_v1";
  static constexpr const char* kHideKind = "announcement";
  static std::vector<std::string> clearedSlots() { return {kSlot, kPopupSeenSlot}; }
  static std::optional<Record> read(const json::Json& value, time::MicroTime now);
  static std::vector<Record>& records(Feed& feed) { return feed.announcements; }
  static time::MicroTime sortTime(const Record& r) { return r.publishedAt(); }
  static Record apply(const Record& r, std::optional<time::MicroTime> readAt, std::optional<bool> dismissed,
                      time::MicroTime now);
  // Strict under a given scope (the mark-all's re-read); lenient otherwise.
  static toolkit::async::Task<std::optional<Feed>> fetch(std::optional<AccountRequestScope> scope);
  static toolkit::async::Task<std::optional<int>> markOnServer(std::int64_t id);
};

class Announcements : public InboxFeedStore<AnnouncementsTraits> {
 public:
  // Tells the backend the announcement's action was followed; changes nothing here.
  static void markClicked(const Announcement& item);
  // Marks it dismissed here and tells the backend, without waiting.
  static void markDismissed(const Announcement& item);
  // The first announcement of the list that asks for a pop-up and is neither read nor
  // dismissed, when it was never offered to this account; it is recorded as offered before
  // it is given.
  static toolkit::async::Future<std::optional<Announcement>> popupDue();
  // The feed's language for the app's: "en", "ru" or "zh" ("pt_BR" -> "en", "ru-RU" -> "ru").
  static std::string _lang(const std::string& locale);
  static std::string _lang();

 private:
  static toolkit::async::Task<std::optional<Announcement>> popupDueTask();
};

}  // namespace korvel::app
