#pragma once

#include <optional>
#include <vector>

#include "platform/toolkit/l10n/locale.h"

namespace korvel::toolkit::l10n {

// The supported locale that best serves `wanted`, or null when none has its language:
//  1. one equal to it (language, script and country);
//  2. one with its language and script, any country ("zh_Hant_TW" -> "zh_Hant");
//  3. one with its language alone and no script or country ("pt_BR" -> "pt");
//  4. the first one with its language.
// Earlier entries of `supported` win ties.
std::optional<Locale> matchSupportedLocale(const Locale& wanted, const std::vector<Locale>& supported);

// matchSupportedLocale, else `fallback`.
Locale resolveSupportedLocale(const Locale& wanted, const std::vector<Locale>& supported, const Locale& fallback);

}  // namespace korvel::toolkit::l10n
