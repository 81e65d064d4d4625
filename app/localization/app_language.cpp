/*
 * Keeps one fixed table of languages and derives the locale list and the name-sorted list from it.
 * Each list is built on first use and never freed, so references and the pointers from find() stay
 * valid for the whole process. An entry added to the table reaches all of them.
 */
#include "app/localization/app_language.h"

#include <algorithm>

#include "app/localization/catalog_names.h"
#include "lib/text/utf16.h"

namespace korvel::app {

const std::vector<AppLanguage>& AppLanguage::all() {
  static const auto* languages = new std::vector<AppLanguage>{
      {"en", "English", "GB"},          {"ru", "Русский", "RU"}, {"zh", "中文", "CN"},
      {"pt", "Português", "PT"},        {"es", "Español", "ES"}, {"de", "Deutsch", "DE"},
      {"fr", "Français", "FR"},         {"tr", "Türkçe", "TR"},  {"it", "Italiano", "IT"},
      {"id", "Bahasa Indonesia", "ID"}, {"ur", "اردو", "PK"},    {"ar", "العربية", "SA"},
  };
  return *languages;
}

const std::vector<toolkit::l10n::Locale>& AppLanguage::supportedLocales() {
  static const auto* locales = [] {
    auto* list = new std::vector<toolkit::l10n::Locale>;
    for (const AppLanguage& language : all()) list->push_back(language.locale());
    return list;
  }();
  return *locales;
}

const std::vector<AppLanguage>& AppLanguage::alphabetical() {
  static const auto* sorted = [] {
    auto* list = new std::vector<AppLanguage>(all());
    // std::u16string compares code unit by code unit, which is the order wanted here.
    auto sortKey = [](const AppLanguage& language) { return text::utf16FromUtf8Lossy(lowerCasedName(language.nativeName)); };
    // Example: "اردو" comes before "العربية", as both begin with U+0627 and then U+0631 is below
    // U+0644.
    std::stable_sort(list->begin(), list->end(),
                     [&](const AppLanguage& a, const AppLanguage& b) { return sortKey(a) < sortKey(b); });
    return list;
  }();
  return *sorted;
}

// The pointer leads into the shared table and must not be deleted; "EN" finds nothing, as the
// codes are lower-case.
const AppLanguage* AppLanguage::find(std::string_view code) {
  for (const AppLanguage& language : all()) {
    if (language.code == code) return &language;
  }
  return nullptr;
}

}  // namespace korvel::app
