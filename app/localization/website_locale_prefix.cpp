#include "app/localization/website_locale_prefix.h"

#include "app/localization/app_language.h"
#include "lib/text/ascii_case.h"

namespace korvel::app {

std::string websiteLocalePrefix(std::string_view languageCode) {
  const std::string primary = text::asciiLower(languageCode.substr(0, languageCode.find_first_of("-_")));
  if (primary == "zh") return "/cn";
  if (primary == "en" || primary.empty()) return {};
  for (const AppLanguage& language : AppLanguage::all()) {
    if (language.code == primary) return "/" + primary;
  }
  return {};
}

}  // namespace korvel::app
