#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/toolkit/l10n/locale.h"

namespace korvel::toolkit::l10n {

// The CLDR plural categories; the names are the keys of plural forms in translation files.
enum class PluralCategory { zero, one, two, few, many, other };

std::string_view pluralCategoryName(PluralCategory category);
std::optional<PluralCategory> pluralCategoryFromName(std::string_view name);

// A language's CLDR cardinal plural rules, from ICU: English has one/other, Russian
// one/few/many/other, Arabic all six, Japanese other only. Copies share one rule set.
class PluralRules {
 public:
  // ICU answers the root rules (everything "other") for a language it does not know.
  static PluralRules forLocale(const Locale& locale);

  // The category of a count: 1 -> one in English, 3 -> few in Arabic. Fractions follow
  // the rules too (1.5 -> other in English); NaN and infinities are "other".
  PluralCategory select(double count) const;

 private:
  struct Impl;  // ICU's rules, kept out of this header
  explicit PluralRules(std::shared_ptr<const Impl> impl) : _impl(std::move(impl)) {}
  std::shared_ptr<const Impl> _impl;  // null when ICU failed: all "other"
};

}  // namespace korvel::toolkit::l10n
