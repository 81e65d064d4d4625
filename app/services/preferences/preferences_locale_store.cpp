/*
 * Reads and writes the language choice through the shared preferences instance, reading without
 * waiting and writing once the instance is there.
 */
#include "app/services/preferences/preferences_locale_store.h"

#include "app/services/preferences/preferences.h"

namespace korvel::app {

std::optional<std::string> PreferencesLocaleStore::read() {
  toolkit::async::Future<std::shared_ptr<Preferences>> prefs = Preferences::getInstance();
  // getInstance has by now begun a load if none was under way, so a later read can succeed.
  if (!prefs.isReady() || prefs.hasError()) return std::nullopt;
  return prefs.value()->getString(toolkit::l10n::kLocalePreferenceKey);
}

void PreferencesLocaleStore::write(const std::string& locale) {
  Preferences::getInstance()
      .onComplete([locale](const toolkit::async::Future<std::shared_ptr<Preferences>>& prefs) {
        if (prefs.hasError()) return;
        prefs.value()->setString(std::string(toolkit::l10n::kLocalePreferenceKey), locale).ignore();
      });
}

}  // namespace korvel::app
