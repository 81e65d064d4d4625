#pragma once

// PreferencesLocaleStore: the user's language choice kept in the app's preferences under
// "locale", so the next start opens in the language chosen.
//
// The localisation facility reads the choice synchronously at start; the app's start-up
// has loaded the preferences by then (before it loads the translations), so read() answers
// from them; before they are loaded it answers that nothing was chosen. A write goes to the
// preferences as they load; a failure to write is ignored (the choice holds for this run).

#include "platform/toolkit/l10n/locale_store.h"

namespace korvel::app {

class PreferencesLocaleStore final : public toolkit::l10n::LocaleStore {
 public:
  std::optional<std::string> read() override;
  void write(const std::string& locale) override;
};

}  // namespace korvel::app
