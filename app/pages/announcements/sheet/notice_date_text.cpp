#include "app/pages/announcements/sheet/notice_date_text.h"

#include "lib/time/iso8601.h"
#include "platform/toolkit/l10n/date_skeleton.h"

namespace korvel::app {

std::string noticeDateText(time::MicroTime at, std::string_view locale) {
  std::string text = toolkit::l10n::formatDateSkeleton(at, locale.empty() ? "en" : locale, "yMMMMd");
  // Without the locale's data the date still shows, as the calendar date in UTC.
  if (text.empty()) text = time::formatIso8601(at).substr(0, 10);
  return text;
}

}  // namespace korvel::app
