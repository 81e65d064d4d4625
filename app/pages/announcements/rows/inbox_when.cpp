#include <string>

#include "app/pages/announcements/rows/inbox_entry.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/l10n/date_skeleton.h"

namespace korvel::app {

std::string inboxWhen(time::MicroTime at, const std::string& locale) {
  const std::string name = locale.empty() ? "en" : locale;
  const std::string date = toolkit::l10n::formatDateSkeleton(at, name, "MMMd");
  const std::string clock = toolkit::l10n::formatDateSkeleton(at, name, "Hm");
  // Without the locale's data the time still shows, in UTC.
  if (date.empty() || clock.empty()) return time::formatIso8601(at).substr(0, 16);
  return date + ", " + clock;
}

}  // namespace korvel::app
