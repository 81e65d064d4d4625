#include "app/services/checkout/slots/plural_label.h"

namespace korvel::app {

namespace l10n = toolkit::l10n;

std::string pluralFormName(const l10n::Localizations& texts, std::int64_t count) {
  if (count == 1) return "one";
  const bool arabic = texts.languageCode() == "ar";
  if (arabic && count == 0) return "zero";
  if (arabic && count == 2) return "two";
  const l10n::PluralCategory category = texts.pluralCategory(static_cast<double>(count));
  if (!arabic && (category == l10n::PluralCategory::zero || category == l10n::PluralCategory::two)) return "other";
  return std::string(l10n::pluralCategoryName(category));
}

std::string pluralLabel(const l10n::Localizations& texts, std::string_view key, std::int64_t count) {
  const l10n::Args args = {{"count", std::to_string(count)}};
  const std::string formKey = std::string(key) + "." + pluralFormName(texts, count);
  if (texts.find(formKey) != nullptr) return texts.tr(formKey, args);
  // The language has no text for that form (Chinese has only "other"): its own CLDR category,
  // then its "other", then the fallback language.
  return texts.plural(key, static_cast<double>(count), args);
}

}  // namespace korvel::app
