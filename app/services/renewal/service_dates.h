#pragma once

// Service dates as the screens show them: the paid-until, renewal and trial dates of a
// service read from the backend's texts and formatted in the user's locale.
//
//   std::optional<time::MicroTime> at = parseServiceDate("2024-05-01 21:30");
//   formatServiceDate(*at, "de");                   // "01.05.2024"
//   paidUntilLabel("2100-01-01", "en", texts);      // the text of "service_forever"
//
// A text without a zone is a reading of the local clock.

#include <optional>
#include <string>
#include <string_view>

#include "lib/time/micro_time.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

// The text trimmed and read as an ISO-8601 date or date-time (a blank may stand for the
// "T"); none when blank or unreadable.
std::optional<time::MicroTime> parseServiceDate(std::string_view text);

// Which calendar a date is shown in: the local zone's, or the UTC fields of a value that
// holds a calendar date of its own (a billing date at midnight UTC).
enum class DateFields { local, utc };

// The localized medium date of the moment, without a trailing abbreviation of the word
// "year" that some languages add.
std::string formatServiceDate(time::MicroTime at, std::string_view locale, DateFields fields = DateFields::local);

// True when the date's year, local or in UTC, is 2100 or later.
bool isForeverDate(const std::optional<time::MicroTime>& at);

// "service_forever" for a date in 2100 or later, else the formatted date; a text that does
// not read as a date gives its first blank-separated word.
std::string paidUntilLabel(std::string_view text, std::string_view locale, const toolkit::l10n::Localizations& texts);

// The locale name used for service dates in a view of these texts.
std::string serviceDateLocale(const toolkit::l10n::Localizations& texts);

}  // namespace korvel::app
