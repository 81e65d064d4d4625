#pragma once

// AppLocale: the application's current language, as the root hands it on every build.
// `code()` is one of the app's twelve language codes; anything else reads as "en".

#include <functional>
#include <string>

#include "platform/toolkit/l10n/locale.h"

namespace korvel::app {

class AppLocale {
 public:
  static void update(const toolkit::l10n::Locale& locale);
  static std::string code();
  // Called, in the order added, after an update changed the language; never removed.
  static void addListener(std::function<void()> listener);
};

}  // namespace korvel::app
