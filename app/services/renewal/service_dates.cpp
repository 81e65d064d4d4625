/*
 * Turns service date texts into time points and short localized labels. paidUntilLabel ties the
 * steps together: it parses the text, keeps the text's own first word when that fails, gives
 * far-off dates a fixed phrase and formats the rest through ICU. An ISO date stands in when ICU
 * fails, and no state is kept between calls.
 */
#include "app/services/renewal/service_dates.h"

#include <unicode/udat.h>

#include <chrono>
#include <string>
#include <string_view>

#include "lib/text/trim.h"
#include "lib/text/utf16.h"
#include "lib/time/civil_time.h"
#include "lib/time/iso8601.h"
#include "lib/time/local_time.h"

namespace korvel::app {

namespace {

// The offset is asked for the instant itself, so a summer date shown in winter gets its own
// offset.
std::chrono::minutes localOffsetAt(time::MicroTime at) {
  const auto wall = time::WallTime(std::chrono::duration_cast<time::WallTime::duration>(at.time_since_epoch()));
  return std::chrono::duration_cast<std::chrono::minutes>(time::processUtcOffset(wall));
}

// The date's year suffix some languages write after the year ("2024 г.", "2024년").
void dropYearSuffix(std::string& formatted) {
  // The order matters: with "г." first, "1 мар. 2024 г." would keep a trailing blank. A text that
  // is nothing but the suffix stays as it is.
  for (const std::string_view suffix : {std::string_view(" г."), std::string_view("г."), std::string_view(" г")}) {
    if (formatted.size() > suffix.size() && formatted.ends_with(suffix)) {
      formatted.resize(formatted.size() - suffix.size());
      return;
    }
  }
}

}  // namespace

std::optional<time::MicroTime> parseServiceDate(std::string_view text) {
  const std::string_view trimmed = text::trimUnicodeSpace(text);
  if (trimmed.empty()) return std::nullopt;
  std::string candidate(trimmed);
  // "2025-05-01 00:00:00" becomes "2025-05-01T00:00:00"; only the first blank changes.
  if (candidate.find('T') == std::string::npos) {
    const std::size_t blank = candidate.find(' ');
    if (blank != std::string::npos) candidate[blank] = 'T';
  }
  // Unzoned texts are local.
  return time::parseIso8601Local(candidate);
}

std::string formatServiceDate(time::MicroTime at, std::string_view locale, DateFields fields) {
  const std::string localeName(locale.empty() ? "en" : locale);
  UErrorCode status = U_ZERO_ERROR;
  static const UChar kUtc[] = {'U', 'T', 'C', 0};
  UDateFormat* format =
      udat_open(UDAT_NONE, UDAT_MEDIUM, localeName.c_str(), fields == DateFields::utc ? kUtc : nullptr,
                fields == DateFields::utc ? 3 : 0, nullptr, 0, &status);
  if (U_FAILURE(status) || format == nullptr) {
    return time::formatIso8601Local(at, localOffsetAt(at)).substr(0, 10);
  }
  const UDate millis =
      static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
  UChar buffer[128];
  const int32_t length = udat_format(format, millis, buffer, 128, nullptr, &status);
  udat_close(format);
  // A result longer than the buffer is an ICU failure too, so past this line length is at most
  // 128. The text may lack a terminating zero, hence the explicit length below.
  if (U_FAILURE(status)) return time::formatIso8601Local(at, localOffsetAt(at)).substr(0, 10);
  std::string formatted = text::utf8FromUtf16(std::u16string_view(buffer, static_cast<std::size_t>(length))).value_or("");
  dropYearSuffix(formatted);
  return formatted;
}

bool isForeverDate(const std::optional<time::MicroTime>& at) {
  if (!at) return false;
  // Either calendar is enough: 2099-12-31T22:00Z at +03:00 is already 2100 locally.
  const time::MicroTime local = *at + localOffsetAt(*at);
  return time::toCivil(*at).year >= 2100 || time::toCivil(local).year >= 2100;
}

std::string paidUntilLabel(std::string_view text, std::string_view locale, const toolkit::l10n::Localizations& texts) {
  const std::optional<time::MicroTime> at = parseServiceDate(text);
  if (!at) {
    const std::string_view trimmed = text::trimUnicodeSpace(text);
    // Without a blank the position is npos and the whole text is kept; an empty text gives an
    // empty label.
    const std::size_t blank = trimmed.find_first_of(" \t");
    return std::string(trimmed.substr(0, blank));
  }
  if (isForeverDate(at)) return texts.tr("service_forever");
  return formatServiceDate(*at, locale);
}

std::string serviceDateLocale(const toolkit::l10n::Localizations& texts) {
  const std::string tag = texts.locale().toLanguageTag();
  return tag.empty() ? "en" : tag;
}

}  // namespace korvel::app
