/*
 * Picks a supported locale by running ordered predicates over the whole list, strictest first, and
 * returns a copy of the first hit. The resolving variant returns the caller's fallback as given,
 * without checking that it is in the list.
 */
#include "platform/toolkit/l10n/locale_matching.h"

#include <algorithm>
#include <functional>

namespace korvel::toolkit::l10n {

std::optional<Locale> matchSupportedLocale(const Locale& wanted, const std::vector<Locale>& supported) {
  if (wanted.isEmpty()) return std::nullopt;
  const auto sameLanguage = [&](const Locale& l) { return l.language() == wanted.language(); };
  const std::function<bool(const Locale&)> tiers[] = {
      [&](const Locale& l) { return l == wanted; },
      [&](const Locale& l) { return sameLanguage(l) && !wanted.script().empty() && l.script() == wanted.script(); },
      [&](const Locale& l) { return sameLanguage(l) && l.script().empty() && l.country().empty(); },
      sameLanguage,
  };
  // The tiers form the outer loop, so a closer match late in the list beats a looser one before
  // it: pt_BR wanted from pt_PT, pt gives pt through the third tier.
  for (const auto& tier : tiers) {
    const auto found = std::find_if(supported.begin(), supported.end(), tier);
    if (found != supported.end()) return *found;
  }
  return std::nullopt;
}

Locale resolveSupportedLocale(const Locale& wanted, const std::vector<Locale>& supported, const Locale& fallback) {
  return matchSupportedLocale(wanted, supported).value_or(fallback);
}

}  // namespace korvel::toolkit::l10n
