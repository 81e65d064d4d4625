#include "app/localization/app_locale.h"

#include "app/localization/app_language.h"

namespace korvel::app {

namespace {

std::string& current() {
  static std::string code = "en";
  return code;
}

}  // namespace

void AppLocale::update(const toolkit::l10n::Locale& locale) {
  for (const AppLanguage& language : AppLanguage::all()) {
    if (language.code == locale.language()) {
      current() = language.code;
      return;
    }
  }
  current() = "en";
}

std::string AppLocale::code() { return current(); }

}  // namespace korvel::app
