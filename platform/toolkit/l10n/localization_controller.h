#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/l10n/locale.h"
#include "platform/toolkit/l10n/locale_store.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/l10n/translation_loader.h"

namespace korvel::toolkit::l10n {

struct LocalizationSettings {
  // The languages offered, in the app's order.
  std::vector<Locale> supportedLocales;
  // Whose texts stand in, key by key, for texts the language in use lacks.
  Locale fallbackLocale{"en"};
  // When given, the start language instead of the remembered choice and the device's.
  std::optional<Locale> startLocale;
};

// What went wrong, for the app's log: `what` names the step ("load ar", "remember locale").
using LocalizationErrorHook = std::function<void(const std::string& what, std::exception_ptr error)>;

// The app's localisation facility: picks the language at start, loads its texts with the
// fallback's, switches language on request, remembers the user's choice, and says when
// the language in use changed so the widget tree can rebuild with current().
//
//   LocalizationController l10n(settings, loader, store, deviceLocale);
//   co_await l10n.initialize();            // the app bounds this wait (3 s)
//   l10n.current()->tr("greeting", {{"name", "Ada"}});
//   co_await l10n.setLocale(Locale("ar"));  // loads, remembers "ar", notifies changes()
//
// Runs on the executor that calls it; the loader's futures complete there. Loads still
// pending when the controller goes are dropped.
class LocalizationController {
 public:
  LocalizationController(LocalizationSettings settings, TranslationLoader& loader, LocaleStore& store,
                         Locale deviceLocale, MissingKeyHook onMissingKey = {}, LocalizationErrorHook onError = {});
  ~LocalizationController();
  LocalizationController(const LocalizationController&) = delete;
  LocalizationController& operator=(const LocalizationController&) = delete;

  // The start language: settings.startLocale when given; else the remembered choice
  // (matched to a supported locale by language, else the fallback); else the device's
  // language when supported; else the fallback.
  Locale chooseStartLocale() const;

  // Loads the start language and the fallback (once; later calls share the first call's
  // future) and then notifies changes(). A language whose file fails is reported to the
  // error hook and replaced by the fallback language; the future fails, with the
  // TranslationLoadException, only when no texts at all could be loaded.
  async::Future<void> initialize();

  // Switches to the supported locale matching `wanted` (else the fallback). Nothing happens
  // when that is the language in use. Otherwise its texts are loaded, it becomes current,
  // the choice is written to the store and changes() notifies. A load that fails keeps the
  // language in use and fails the future; a switch overtaken by a later one fails with
  // CancelledException and changes nothing. Waits for initialize() (starting it if needed).
  async::Future<void> setLocale(const Locale& wanted);

  // The texts of the language in use; before initialize() completes, an empty set for the
  // start language (lookups answer their keys).
  std::shared_ptr<const Localizations> current() const;
  const Locale& locale() const;
  bool isInitialized() const;
  const std::vector<Locale>& supportedLocales() const;
  const Locale& fallbackLocale() const;

  // Notified after the language in use, or its texts, changed.
  async::ChangeNotifier& changes();

 private:
  struct State;
  std::shared_ptr<State> _state;
};

}  // namespace korvel::toolkit::l10n
