#pragma once

// The texts of the test drive's screens: translations of its key families, price lines,
// countdowns, clock times, durations and check names.
//
//   npTr(texts, "check_video")                       // "nopay.a.check_video"
//   npBcTr(texts, "quiz_title")                      // "nopay.a2c.quiz_title"
//   npCountdown(65)                                  // "01:05"
//   npDuration(texts, 125)                           // "dur_min_sec" with m "2", s "5"
//
// A key without a translation comes back as the key itself; a price line without one shows
// its built-in Russian text instead.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/features/nopay/checks/nopay_check_category.h"
#include "app/features/nopay/price/nopay_price_line.h"
#include "lib/time/clock.h"
#include "lib/time/local_time.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

// "nopay.a." + key, with the named arguments.
std::string npTr(const toolkit::l10n::Localizations& texts, std::string_view key,
                 const toolkit::l10n::Args& args = {});
// "nopay.a2c." + key (flows B and C), with the named arguments.
std::string npBcTr(const toolkit::l10n::Localizations& texts, std::string_view key,
                   const toolkit::l10n::Args& args = {});
// The line's key translated with its arguments; the built-in Russian text with the same
// arguments when the key has no translation.
std::string npPrice(const toolkit::l10n::Localizations& texts, const NopayPriceLine& line);
// "MM:SS": whole minutes with at least two digits, seconds with two; negative counts as 0.
std::string npCountdown(std::int64_t seconds);
// "HH:MM" of the time in the local zone (24-hour).
std::string npClock(time::WallTime at, const time::UtcOffsetAt& offset = time::processUtcOffset);
// "dur_min_sec" with "m" the whole minutes and "s" the remaining seconds; negative counts as 0.
std::string npDuration(const toolkit::l10n::Localizations& texts, std::int64_t seconds);
// The check's name; the home-country check names the given country.
std::string npCheckName(const toolkit::l10n::Localizations& texts, NopayCheckCategory category,
                        std::string_view countryName);

}  // namespace korvel::app
