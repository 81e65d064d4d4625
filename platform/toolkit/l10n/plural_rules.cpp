/*
 * Wraps ICU's plural rules and translates between categories and their names. A selection goes
 * from the count to ICU's keyword and then through the name table to the enum. Whatever cannot be
 * resolved on the way ends as "other".
 */
#include "platform/toolkit/l10n/plural_rules.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace korvel::toolkit::l10n {

namespace {

// Read in both directions, so a new category needs its entry here; without one its name would come
// out as "other" and ICU's keyword for it would not be recognised.
constexpr std::array<std::pair<PluralCategory, std::string_view>, 6> kNames{{
    {PluralCategory::zero, "zero"},
    {PluralCategory::one, "one"},
    {PluralCategory::two, "two"},
    {PluralCategory::few, "few"},
    {PluralCategory::many, "many"},
    {PluralCategory::other, "other"},
}};

}  // namespace

struct PluralRules::Impl {
  std::unique_ptr<icu::PluralRules> rules;
};

std::string_view pluralCategoryName(PluralCategory category) {
  for (const auto& [c, name] : kNames) {
    if (c == category) return name;
  }
  return "other";
}

std::optional<PluralCategory> pluralCategoryFromName(std::string_view name) {
  for (const auto& [c, n] : kNames) {
    if (n == name) return c;
  }
  return std::nullopt;
}

PluralRules PluralRules::forLocale(const Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icu::Locale(locale.toString().c_str()), status));
  // A null Impl is a valid state: select tests for it and answers "other".
  if (U_FAILURE(status) || !rules) return PluralRules(nullptr);
  return PluralRules(std::make_shared<const Impl>(Impl{std::move(rules)}));
}

PluralCategory PluralRules::select(double count) const {
  if (!_impl || !std::isfinite(count)) return PluralCategory::other;
  std::string keyword;
  _impl->rules->select(count).toUTF8String(keyword);
  return pluralCategoryFromName(keyword).value_or(PluralCategory::other);
}

}  // namespace korvel::toolkit::l10n
