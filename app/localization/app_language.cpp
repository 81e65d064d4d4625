#include "app/localization/app_language.h"

namespace korvel::app {

const std::vector<AppLanguage>& AppLanguage::all() {
  // The languages whose translations the app ships.
  static const auto* languages = new std::vector<AppLanguage>{
      {"en", "English", "US"},
      {"ru", "Русский", "RU"},
      {"zh", "中文", "CN"},
  };
  return *languages;
}

std::vector<toolkit::l10n::Locale> AppLanguage::supportedLocales() {
  std::vector<toolkit::l10n::Locale> locales;
  for (const AppLanguage& language : all()) locales.emplace_back(language.code);
  return locales;
}

}  // namespace korvel::app
