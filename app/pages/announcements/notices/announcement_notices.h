#pragma once

// Announcements in the notice sheet.
//
// openAnnouncement: marks it read, then shows it with the buttons of its slug's notice
// offer (source "announcement"), or with its own button when it has one and no offer.
//
// showNotificationWithAnnouncement: a bell item that names an announcement: the item's
// title and body (the announcement's where the item's are blank) and time, with the
// announcement's kind and link, its button labelled by bellButtonLabel, and the buttons of
// its slug's offer (source "bell"). A real announcement (id not 0) is marked read.
//
// Both complete when the sheet closes; the announcement's own button runs
// runAnnouncementAction.
//
//   co_await openAnnouncement(context, announcement);
//   co_await showNotificationWithAnnouncement(context, found, notification.createdAt(), body, title);

#include <string>

#include "app/models/announcement.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/async/future.h"

namespace korvel::toolkit::ui {
class BuildContext;
}

namespace korvel::app {

toolkit::async::Future<void> openAnnouncement(toolkit::ui::BuildContext& context, Announcement announcement);

toolkit::async::Future<void> showNotificationWithAnnouncement(toolkit::ui::BuildContext& context,
                                                              Announcement announcement, time::MicroTime at,
                                                              std::string body, std::string title);

}  // namespace korvel::app
