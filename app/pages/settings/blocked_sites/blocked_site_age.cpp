/*
 * Words how long ago a moment was: a translated phrase below one day, and from then on a date and
 * time formatted by ICU in the language of the texts.
 */
#include "app/pages/settings/blocked_sites/blocked_site_age.h"

#include <unicode/udat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "lib/text/utf16.h"
#include "lib/time/local_time.h"

namespace korvel::app {

namespace {

// The moment as "d MMM, HH:mm" in the language, at the machine's offset from UTC then.
std::string dateText(time::WallTime at, const std::string& language) {
  // The sign is written apart from the digits, because dividing an offset of -30 minutes gives 0
  // hours and would lose it. An offset of -90 becomes "GMT-01:30".
  const auto offset = std::chrono::duration_cast<std::chrono::minutes>(time::processUtcOffset(at)).count();
  char zone[16];
  std::snprintf(zone, sizeof zone, "GMT%c%02d:%02d", offset < 0 ? '-' : '+', static_cast<int>(std::abs(offset) / 60),
                static_cast<int>(std::abs(offset) % 60));
  const std::u16string zoneId(zone, zone + std::char_traits<char>::length(zone));
  static constexpr std::u16string_view kPattern = u"d MMM, HH:mm";
  UErrorCode status = U_ZERO_ERROR;
  UDateFormat* format = udat_open(UDAT_PATTERN, UDAT_PATTERN, language.empty() ? "en" : language.c_str(),
                                  reinterpret_cast<const UChar*>(zoneId.data()), static_cast<int32_t>(zoneId.size()),
                                  reinterpret_cast<const UChar*>(kPattern.data()), static_cast<int32_t>(kPattern.size()),
                                  &status);
  if (U_FAILURE(status) || format == nullptr) return {};
  const UDate millis = static_cast<UDate>(time::toUnixMillis(at));
  UChar buffer[96];
  const int32_t length = udat_format(format, millis, buffer, 96, nullptr, &status);
  // Closed before the status is checked, so the formatter is freed on failure too. A text too long
  // for the buffer counts as a failure and gives an empty string.
  udat_close(format);
  if (U_FAILURE(status)) return {};
  return text::utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(length)))
      .value_or("");
}

}  // namespace

std::string blockedSiteAge(time::WallTime at, time::WallTime now, const toolkit::l10n::Localizations& texts) {
  using namespace std::chrono;
  const auto age = now - at;
  // A moment later than now has a negative age and also lands here.
  if (age < minutes(1)) return texts.tr("blocked_sites_just_now");
  if (age < hours(1)) {
    // The cast drops the remainder: 119 seconds read as 1 minute.
    return texts.tr("blocked_sites_minutes_ago", toolkit::l10n::Args::positional({std::to_string(duration_cast<minutes>(age).count())}));
  }
  if (age < hours(24)) {
    return texts.tr("blocked_sites_hours_ago", toolkit::l10n::Args::positional({std::to_string(duration_cast<hours>(age).count())}));
  }
  // Reached from exactly 24 hours on.
  return dateText(at, texts.languageCode());
}

}  // namespace korvel::app
