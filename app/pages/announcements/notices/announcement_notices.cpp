/*
 * Turns an announcement into the content of a notice sheet and opens the sheet. Both entry points
 * follow the same path: mark as read, look up the offer for the slug, build the item, then hand
 * item, offer buttons and the announcement's own action to showNoticeSheet. They differ in where
 * the item's text and time come from and in the source name passed along with the offer.
 */
#include "app/pages/announcements/notices/announcement_notices.h"

#include <optional>
#include <utility>
#include <vector>

#include "app/pages/announcements/actions/announcement_action.h"
#include "app/pages/announcements/notices/bell_button_label.h"
#include "app/pages/announcements/notices/notice_offer_actions.h"
#include "app/pages/announcements/sheet/notification_sheet.h"
#include "app/services/notifications/inbox/announcements.h"
#include "app/services/notifications/opening/offers/notice_offer.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;

Future<void> openAnnouncement(ui::BuildContext& context, Announcement announcement) {
  // The result is not waited for, so the sheet opens at once and a failed mark does not keep the
  // announcement from being shown.
  Announcements::markRead(announcement).ignore();
  const std::optional<NoticeOffer> offer = noticeOfferForAnnouncement(announcement.slug());
  return showNoticeSheet(context,
                         {.item = NoticeSheetItem::of(announcement),
                          .actions = offer ? noticeOfferActions(*offer, "announcement")
                                           : std::vector<NoticeSheetAction>{},
                          .itemAction = runAnnouncementAction});
}

Future<void> showNotificationWithAnnouncement(ui::BuildContext& context, Announcement announcement,
                                              time::MicroTime at, std::string body, std::string title) {
  // An id of 0 means there is no stored announcement behind the text, hence nothing to mark.
  if (announcement.id() != 0) Announcements::markRead(announcement).ignore();
  const std::optional<NoticeOffer> offer = noticeOfferForAnnouncement(announcement.slug());
  // Filled field by field because values of two items are mixed here. Title and body fall back
  // separately: a blank title with the body "Ends today" shows the announcement's title above
  // "Ends today". `popup` and `dismissed` are fixed to false, and a missing button label becomes
  // an empty string.
  NoticeSheetItem item{
      .id = announcement.id(),
      .slug = announcement.slug(),
      .kind = announcement.kind(),
      .importance = announcement.importance(),
      .popup = false,
      .title = text::isBlank(title) ? announcement.title() : std::move(title),
      .body = text::isBlank(body) ? announcement.body() : std::move(body),
      .time = at,
      .buttonLabel = bellButtonLabel(announcement, ui::Localizations::of(context)).value_or(""),
      .buttonLink = announcement.ctaUrl(),
      .readAt = announcement.readAt(),
      .dismissed = false,
  };
  // The source "bell" tells taps on these offer buttons from those made in a sheet opened by
  // openAnnouncement.
  return showNoticeSheet(context, {.item = std::move(item),
                                   .actions = offer ? noticeOfferActions(*offer, "bell")
                                                    : std::vector<NoticeSheetAction>{},
                                   .itemAction = runAnnouncementAction});
}

}  // namespace korvel::app
