#include "app/utils/dates/service_dates.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lib/json/value_text.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"
#include "lib/time/civil_time.h"
#include "lib/time/iso8601.h"
#include "lib/time/local_time.h"
#include "platform/toolkit/l10n/date_skeleton.h"
#include "platform/toolkit/l10n/locale.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace {

constexpr int kForeverYear = 2100;

std::chrono::minutes localOffsetAt(time::MicroTime at) {
  const auto wall = time::WallTime(std::chrono::duration_cast<time::WallTime::duration>(at.time_since_epoch()));
  return std::chrono::duration_cast<std::chrono::minutes>(time::processUtcOffset(wall));
}

std::chrono::minutes offsetFor(time::MicroTime at, DateFields fields) {
  return fields == DateFields::utc ? std::chrono::minutes(0) : localOffsetAt(at);
}

// The ISO form of the date on that clock, when the locale's data cannot write it.
std::string isoDate(time::MicroTime at, std::chrono::minutes offset) {
  return time::formatIso8601Local(at, offset).substr(0, 10);
}

std::string canonicalStartLocale() {
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    const std::optional<toolkit::l10n::Locale> locale = toolkit::l10n::Locale::parse(value);
    if (locale && !locale->isEmpty()) return locale->toString();
  }
  return "en_US";
}

// The operating system's locale as it was when dates were first formatted without texts.
const std::string& startLocale() {
  static const std::string locale = canonicalStartLocale();
  return locale;
}

}  // namespace

// The abbreviated Cyrillic "year" that Russian and neighbouring date patterns append.
std::string withoutCyrillicYearWord(std::string_view formatted) {
  constexpr std::string_view kYear = "\xD0\xB3.";  // U+0433 and a full stop
  if (!formatted.ends_with(kYear)) return std::string(formatted);
  const std::size_t end = formatted.size() - kYear.size();
  // The code point before: UTF-8 takes at most four bytes, its first byte is no continuation.
  for (std::size_t length = 1; length <= 4 && length <= end; ++length) {
    const std::size_t start = end - length;
    if ((static_cast<unsigned char>(formatted[start]) & 0xC0) == 0x80) continue;
    const text::Utf8Step step = text::decodeUtf8(formatted, start);
    if (step.wellFormed && step.length == length && text::isUnicodeSpace(step.codePoint)) {
      return std::string(formatted.substr(0, start));
    }
    break;
  }
  return std::string(formatted);
}

std::optional<time::MicroTime> parseServiceDate(std::string_view text) {
  const std::string_view trimmed = text::trimUnicodeSpace(text);
  if (trimmed.empty()) return std::nullopt;
  // Only "T" or one blank separates the date from the time.
  const std::size_t separator = trimmed.find_first_of("tT ");
  if (separator != std::string_view::npos && trimmed[separator] == 't') return std::nullopt;
  return time::parseIso8601Local(trimmed);
}

std::optional<time::MicroTime> parseServiceDate(const json::Json* value) {
  if (value == nullptr || value->is_null()) return std::nullopt;
  return parseServiceDate(json::valueText(*value));
}

std::string formatServiceDate(time::MicroTime at, std::string_view locale, DateFields fields) {
  const std::string localeName(locale.empty() ? "en" : locale);
  const std::chrono::minutes offset = offsetFor(at, fields);
  const std::string formatted = toolkit::l10n::formatDateSkeleton(at, localeName, "yMMMd", offset);
  if (formatted.empty()) return isoDate(at, offset);
  return withoutCyrillicYearWord(formatted);
}

std::string formatServiceDateTime(time::MicroTime at, std::string_view locale, DateFields fields) {
  const std::string localeName(locale.empty() ? "en" : locale);
  const std::chrono::minutes offset = offsetFor(at, fields);
  std::string time = toolkit::l10n::formatDateSkeleton(at, localeName, "Hm", offset);
  if (time.empty()) time = time::formatIso8601Local(at, offset).substr(11, 5);
  return formatServiceDate(at, locale, fields) + ", " + time;
}

bool isForeverDate(const std::optional<time::MicroTime>& at) {
  if (!at) return false;
  const time::MicroTime local = *at + localOffsetAt(*at);
  return time::toCivil(local).year >= kForeverYear || time::toCivil(*at).year >= kForeverYear;
}

std::string paidUntilLabel(std::string_view text, std::string_view locale, const toolkit::l10n::Localizations& texts) {
  const std::optional<time::MicroTime> at = parseServiceDate(text);
  if (!at) {
    const std::string_view trimmed = text::trimUnicodeSpace(text);
    std::size_t end = 0;
    while (end < trimmed.size()) {
      const text::Utf8Step step = text::decodeUtf8(trimmed, end);
      if (text::isUnicodeSpace(step.codePoint)) break;
      end += step.length;
    }
    return std::string(trimmed.substr(0, end));
  }
  if (isForeverDate(at)) return texts.tr("service_forever");
  return formatServiceDate(*at, locale);
}

std::string serviceDateLocale(const toolkit::l10n::Localizations& texts) {
  const std::string tag = texts.locale().toString();
  return tag.empty() ? startLocale() : tag;
}

std::string serviceDateLocale(toolkit::ui::BuildContext& context) {
  const std::shared_ptr<const toolkit::l10n::Localizations> texts = toolkit::ui::Localizations::maybeOf(context);
  return texts ? serviceDateLocale(*texts) : startLocale();
}

}  // namespace korvel::app
