/*
 * Copies an announcement into the sheet's own plain struct and decides whether its button is
 * shown.
 */
#include "app/pages/announcements/sheet/notice_sheet_item.h"

#include "lib/text/trim.h"

namespace korvel::app {

// The designated initializers must keep the order in which the struct declares its fields.
NoticeSheetItem NoticeSheetItem::of(const Announcement& a) {
  return {.id = a.id(),
          .slug = a.slug(),
          .kind = a.kind(),
          .importance = a.importance(),
          .popup = a.popup(),
          .title = a.title(),
          .body = a.body(),
          .time = a.publishedAt(),
          .buttonLabel = a.ctaLabel(),
          .buttonLink = a.ctaUrl(),
          .readAt = a.readAt(),
          .dismissed = a.dismissed()};
}

// A label or link made only of blanks counts as missing.
bool NoticeSheetItem::hasAction() const { return !text::isBlank(buttonLabel) && !text::isBlank(buttonLink); }

}  // namespace korvel::app
