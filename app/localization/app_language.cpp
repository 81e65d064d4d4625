#include "app/localization/app_language.h"

namespace korvel::app {

const std::vector<AppLanguage>& AppLanguage::all() {
  // The app's twelve languages, in the order the language list shows them.
  static const auto* languages = new std::vector<AppLanguage>{
      {"en", "English", "GB"},         {"ru", "Русский", "RU"},   {"zh", "中文", "CN"},
      {"pt", "Português", "PT"},       {"es", "Español", "ES"},   {"de", "Deutsch", "DE"},
      {"fr", "Français", "FR"},        {"tr", "Türkçe", "TR"},    {"it", "Italiano", "IT"},
      {"id", "Bahasa Indonesia", "ID"}, {"ur", "اردو", "PK"},     {"ar", "العربية", "SA"},
  };
  return *languages;
}

std::vector<toolkit::l10n::Locale> AppLanguage::supportedLocales() {
  std::vector<toolkit::l10n::Locale> locales;
  for (const AppLanguage& language : all()) locales.emplace_back(language.code);
  return locales;
}

}  // namespace korvel::app
