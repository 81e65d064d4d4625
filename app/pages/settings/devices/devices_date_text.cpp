// The date text of the devices page.

#include <chrono>
#include <string>
#include <string_view>

#include "app/pages/settings/devices/devices_page.h"
#include "lib/time/iso8601.h"
#include "lib/time/local_time.h"
#include "platform/toolkit/l10n/date_skeleton.h"

namespace korvel::app {

std::string devicesDateTimeText(time::MicroTime at, std::string_view language) {
  const std::string locale(language.empty() ? "en" : language);
  std::string date = toolkit::l10n::formatDateSkeleton(at, locale, "yMMMd");
  // The skeletons name the fields, with H asking for the 24-hour clock; the locale decides their
  // order and separators.
  std::string clock = toolkit::l10n::formatDateSkeleton(at, locale, "Hm");
  // One empty text drops both, so a localized date is not joined to a blank clock.
  if (date.empty() || clock.empty()) {
    const auto wall = time::WallTime(std::chrono::duration_cast<time::WallTime::duration>(at.time_since_epoch()));
    const auto offset = std::chrono::duration_cast<std::chrono::minutes>(time::processUtcOffset(wall));
    const std::string local = time::formatIso8601Local(at, offset);
    // At a zero offset 2026-03-04T05:06:07Z becomes "2026-03-04, 05:06": ten characters from 0,
    // then five from 11, past the T.
    return local.substr(0, 10) + ", " + local.substr(11, 5);
  }
  return date + ", " + clock;
}

}  // namespace korvel::app
