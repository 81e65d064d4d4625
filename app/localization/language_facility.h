#pragma once

// LanguageFacility: the app's one localisation facility, for the screens that change the
// language. The app's run installs its controller when it makes it; the language page asks
// it to switch.
//
//   LanguageFacility::install(&controller);
//   co_await LanguageFacility::controller()->setLocale(Locale("ar"));
//
// Process-wide; the controller outlives every screen.

#include "platform/toolkit/l10n/localization_controller.h"

namespace korvel::app {

class LanguageFacility {
 public:
  // Null clears (a new test world).
  static void install(toolkit::l10n::LocalizationController* controller);
  // Null before install().
  static toolkit::l10n::LocalizationController* controller();
};

}  // namespace korvel::app
