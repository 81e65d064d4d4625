#pragma once

// The last-minute sheet's title and text. While the bonus hour still has more than a minute
// to run, the early sheet speaks of the bonus in built-in words (Russian for a Russian app
// language, English for any other); everywhere else it uses the translated "last_title" and
// "last_text".
//
//   NopayLastMinuteWords w = nopayLastMinuteWords(texts, /*early=*/true, view.remainingSeconds);
//   nopayLastMinuteBuiltIn(true, 600, "ru")->title   // "До конца бонусного часа меньше 10 минут"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

struct NopayLastMinuteWords {
  std::string title;
  std::string text;

  friend bool operator==(const NopayLastMinuteWords&, const NopayLastMinuteWords&) = default;
};

// The built-in words for the early sheet with `secondsLeft` left in `languageCode`; none
// when the sheet is not early or 60 seconds or less are left.
std::optional<NopayLastMinuteWords> nopayLastMinuteBuiltIn(bool early, std::int64_t secondsLeft,
                                                           std::string_view languageCode);

// The words the sheet shows; an unknown time left counts as 0.
NopayLastMinuteWords nopayLastMinuteWords(const toolkit::l10n::Localizations& texts, bool early,
                                          std::optional<std::int64_t> secondsLeft);

}  // namespace korvel::app
