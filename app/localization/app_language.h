#pragma once

// AppLanguage: the application's languages (code, native name, country code); their
// locales are the supported locales.

#include <string>
#include <vector>

#include "platform/toolkit/l10n/locale.h"

namespace korvel::app {

struct AppLanguage {
  std::string code;
  std::string nativeName;
  std::string countryCode;

  static const std::vector<AppLanguage>& all();
  static std::vector<toolkit::l10n::Locale> supportedLocales();
};

}  // namespace korvel::app
