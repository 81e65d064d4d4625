#pragma once

// Service dates as the screens show them: the paid-until, restore, added, suspended,
// cancelled and trial dates of a service and the dates of its history, read from the
// backend's texts and formatted in the language of the screen.
//
//   std::optional<time::MicroTime> at = parseServiceDate("2024-01-05 14:05");
//   formatServiceDate(*at, "en");                   // "Jan 5, 2024"
//   formatServiceDateTime(*at, "en");               // "Jan 5, 2024, 14:05"
//   formatServiceDate(*at, "ru");                   // "5 янв. 2024" (no trailing "г.")
//   paidUntilLabel("2100-01-01", "en", texts);      // the text of "service_forever"
//
// A text without a zone is a reading of the device's clock; a text with one ("Z", "+03:00")
// names an instant. Dates are shown on the device's clock.

#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::toolkit::ui {
class BuildContext;
}

namespace korvel::app {

// The text trimmed and read as an ISO 8601 date or date-time: a year of four to six digits
// with an optional sign, month and day with optional "-", then optionally "T" or a blank and
// the time (hours, optional minutes, seconds and a fraction, ":" optional), then after a
// time optionally a zone ("Z", "+03", "+03:00", "-0130", with or without a blank before it).
// A date alone is local midnight. None for a blank text and for every other form.
std::optional<time::MicroTime> parseServiceDate(std::string_view text);
// A JSON value in its text form (a number in decimal); none for an absent value or null.
std::optional<time::MicroTime> parseServiceDate(const json::Json* value);

// Which calendar a date is shown in: the device's clock, or the UTC fields of a value that
// holds a calendar date of its own (a billing date at midnight UTC).
enum class DateFields { local, utc };

// The locale's medium date ("yMMMd": "Jan 5, 2024", "5. Jan. 2024", "5 янв. 2024"), with a
// trailing white-space character and "г." (the abbreviated Cyrillic "year") removed.
std::string formatServiceDate(time::MicroTime at, std::string_view locale, DateFields fields = DateFields::local);

// The text without a trailing white-space character (the no-break space included) and "г."
// (the abbreviated Cyrillic "year"); "г." elsewhere, or without white space before it, stays.
std::string withoutCyrillicYearWord(std::string_view formatted);

// The medium date, ", " and the locale's 24-hour time ("Hm"): "Jan 5, 2024, 14:05".
std::string formatServiceDateTime(time::MicroTime at, std::string_view locale,
                                  DateFields fields = DateFields::local);

// True when the date's year on the device's clock, or in UTC, is 2100 or later: a paid-until
// date that marks a service without end. False for none.
bool isForeverDate(const std::optional<time::MicroTime>& at);

// The label of a raw paid-until text: the text of "service_forever" for a forever date, else
// the formatted date; a text that does not read as a date gives its first blank-separated
// word ("05.01.2024 23:59" -> "05.01.2024"), the empty text stays empty.
std::string paidUntilLabel(std::string_view text, std::string_view locale, const toolkit::l10n::Localizations& texts);

// The locale tag dates are formatted in for a screen of these texts: language, script and
// country joined by "_" ("en", "pt_BR").
std::string serviceDateLocale(const toolkit::l10n::Localizations& texts);
// The same for the screen element: the locale of the nearest texts above it, else the
// operating system's locale as the program found it at start ("en_US" when none).
std::string serviceDateLocale(toolkit::ui::BuildContext& context);

}  // namespace korvel::app
