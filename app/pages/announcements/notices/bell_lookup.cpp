/*
 * Looks an announcement up in the list held in memory and goes to the backend only when the slug
 * is not there, so a known announcement is returned without waiting.
 */
#include "app/pages/announcements/notices/bell_lookup.h"

#include <utility>

#include "app/services/notifications/inbox/announcements.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace {

// Returns a copy, which stays valid when a refresh replaces the list. With a duplicate slug the
// first one wins.
std::optional<Announcement> withSlug(const std::string& slug) {
  for (const Announcement& a : Announcements::items().value()) {
    if (a.slug() == slug) return a;
  }
  return std::nullopt;
}

toolkit::async::Task<BellLookup> lookup(std::string slug) {
  if (std::optional<Announcement> found = withSlug(slug)) co_return BellLookup{.announcement = std::move(found)};
  bool failed = false;
  toolkit::async::Future<void> refreshing = toolkit::async::timeout(Announcements::refresh(true), bellLookupTimeout);
  try {
    co_await refreshing;
  } catch (...) {
    // A timeout and a failed refresh both end here; neither reaches the caller as an exception.
    failed = true;
  }
  // Searched again even after a failure, since the list may have changed during the wait.
  co_return BellLookup{.announcement = withSlug(slug), .failed = failed};
}

}  // namespace

toolkit::async::Future<BellLookup> findAnnouncementForBell(std::string slug) { return lookup(std::move(slug)).future(); }

}  // namespace korvel::app
