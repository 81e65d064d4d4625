/*
 * Fills the generic inbox feed with its announcement parts and adds click and dismissal reports
 * and the choice of a popup to show. Each of these additions captures the account first and works
 * on the feed's current list. A popup is handed out only after its id has been written to a cache
 * slot of seen ids.
 */
#include "app/services/notifications/inbox/announcements.h"

#include "app/services/notifications/inbox/store/inbox_feed_store_impl.h"
#include "lib/text/ascii_case.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

// The member definitions come from the _impl header; this line makes the compiler emit them in
// this translation unit.
template class InboxFeedStore<AnnouncementsTraits>;

namespace {

bool offerable(const Announcement& a) { return a.popup() && a.unread() && !a.dismissed(); }

}  // namespace

std::optional<Announcement> AnnouncementsTraits::read(const json::Json& value, time::MicroTime now) {
  return Announcement::fromJson(value, now);
}

Announcement AnnouncementsTraits::apply(const Announcement& r, std::optional<time::MicroTime> readAt,
                                        std::optional<bool> dismissed, time::MicroTime) {
  return r.copyWith({.readAt = readAt, .dismissed = dismissed});
}

Task<std::optional<AnnouncementsFeed>> AnnouncementsTraits::fetch(std::optional<AccountRequestScope> scope) {
  return fetchAnnouncements({.language = Announcements::_lang(), .accountScope = std::move(scope)});
}

Task<std::optional<int>> AnnouncementsTraits::markOnServer(std::int64_t id) { return touchAnnouncement(id, "read"); }

std::string Announcements::_lang(const std::string& locale) {
  // Cuts at the first underscore or hyphen: "zh-Hant" gives "zh" and "ru_RU" gives "ru". Without
  // either the whole text is used, and "de" ends as "en".
  const std::string language = text::asciiLower(locale.substr(0, locale.find_first_of("_-")));
  return language == "ru" || language == "zh" ? language : "en";
}

std::string Announcements::_lang() { return _lang(MyAPI::languageCode()); }

void Announcements::markClicked(const Announcement& item) {
  const InboxCacheOwner owner = _captureOwner();
  if (find(state().items.value(), item.id()) == nullptr || !owner.isCurrent()) return;
  touchAnnouncement(item.id(), "clicked").future().ignore();
}

void Announcements::markDismissed(const Announcement& item) {
  const InboxCacheOwner owner = _captureOwner();
  if (find(state().items.value(), item.id()) == nullptr || !owner.isCurrent()) return;
  ++state().generation;
  _applyLocally(item.id(), owner, std::nullopt, true);
  // The account is checked again after the local change, before anything goes to the server.
  if (owner.isCurrent()) touchAnnouncement(item.id(), "dismissed").future().ignore();
}

Future<std::optional<Announcement>> Announcements::popupDue() { return popupDueTask(); }

Task<std::optional<Announcement>> Announcements::popupDueTask() {
  const InboxCacheOwner owner = _captureOwner();
  const std::vector<Announcement>& list = state().items.value();
  auto first = std::find_if(list.begin(), list.end(), offerable);
  if (first == list.end()) co_return std::nullopt;
  // A copy, because the list may change during the waits below and leave the iterator dangling.
  const Announcement candidate = *first;
  std::optional<InboxCacheSlot> slot;
  try {
    Future<std::optional<InboxCacheSlot>> reading = state().cache.read(AnnouncementsTraits::kPopupSeenSlot, owner);
    slot = co_await reading;
  } catch (...) {
    co_return std::nullopt;
  }
  if (!owner.isCurrent() || owner.owner().empty()) co_return std::nullopt;
  json::Json seen = json::Json::array();
  if (slot) {
    for (const json::Json& id : slot->items) {
      if (id.is_string()) seen.push_back(id);
    }
  }
  const std::string id = std::to_string(candidate.id());
  if (std::find(seen.begin(), seen.end(), json::Json(id)) != seen.end()) co_return std::nullopt;
  seen.push_back(id);
  // The id is recorded before the item is handed out: if the write throws, no popup is shown, so
  // one that couldn't be recorded doesn't keep coming back.
  try {
    Future<void> writing = state().cache.write(AnnouncementsTraits::kPopupSeenSlot, std::move(seen), owner);
    co_await writing;
  } catch (...) {
    co_return std::nullopt;
  }
  if (!owner.isCurrent()) co_return std::nullopt;
  // Looked up anew by id, since the item may have been read, dismissed or removed during the
  // waits; the current item is returned, not the earlier copy.
  const Announcement* still = find(state().items.value(), candidate.id());
  if (still == nullptr || !offerable(*still)) co_return std::nullopt;
  co_return *still;
}

}  // namespace korvel::app
