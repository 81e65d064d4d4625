/*
 * Chooses the start language, loads it beside the fallback language and later swaps languages on
 * request, with one State that load callbacks reach through weak references. A start runs
 * chooseStartLocale, the loads and finishInitialize; a switch waits for the start, then goes
 * through switchTo and apply. A start or switch that succeeds builds a new immutable
 * Localizations, completes the caller's future and then notifies the listeners. A generation
 * number decides which of several switches may still take effect.
 */
#include "platform/toolkit/l10n/localization_controller.h"

#include <cstdint>

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/l10n/locale_matching.h"

namespace korvel::toolkit::l10n {

using async::Completer;
using async::Future;

// Owned by the controller through a shared_ptr. Load callbacks hold weak references, so a load
// that completes after the controller has gone finds nothing to lock and changes nothing.
struct LocalizationController::State {
  State(LocalizationSettings s, TranslationLoader& l, LocaleStore& st, Locale d, MissingKeyHook m,
        LocalizationErrorHook e)
      : settings(std::move(s)),
        loader(l),
        store(st),
        device(std::move(d)),
        onMissingKey(std::move(m)),
        onError(std::move(e)) {}

  LocalizationSettings settings;
  // Borrowed, not owned: the loader and the store must outlive the controller, which calls them
  // long after construction.
  TranslationLoader& loader;
  LocaleStore& store;
  Locale device;
  MissingKeyHook onMissingKey;
  LocalizationErrorHook onError;

  // Set by the constructor and from then on replaced whole, so a screen that holds the previous
  // pointer keeps a consistent set of texts.
  std::shared_ptr<const Localizations> current;
  std::optional<Translations> fallbackTexts;  // once loaded
  std::optional<Future<void>> initializing;
  // True once some language's texts have loaded; a successful switch sets it even after a failed
  // start.
  bool initialized = false;
  // Bumped by every setLocale; a switch whose number is no longer the latest is dropped.
  std::uint64_t generation = 0;
  async::ChangeNotifier changes;

  const Locale& fallback() const { return settings.fallbackLocale; }

  Locale chooseStartLocale() {
    const auto match = [&](const Locale& l) { return resolveSupportedLocale(l, settings.supportedLocales, fallback()); };
    if (settings.startLocale) return match(*settings.startLocale);
    std::optional<std::string> remembered;
    // A store that throws counts as no remembered choice, so the device's language is tried. A
    // text that was read but does not parse leads to the fallback instead.
    try {
      remembered = store.read();
    } catch (...) {
      report("read remembered locale", std::current_exception());
    }
    if (remembered) {
      const std::optional<Locale> parsed = Locale::parse(*remembered);
      return parsed ? match(*parsed) : fallback();
    }
    return match(device);
  }

  void report(const std::string& what, std::exception_ptr error) const {
    if (onError) onError(what, std::move(error));
  }

  // Takes the fallback texts as they are at this moment, empty if not loaded; a set already built
  // does not gain texts that arrive later.
  std::shared_ptr<const Localizations> make(const Locale& locale, Translations texts) const {
    return std::make_shared<const Localizations>(locale, std::move(texts), fallback(),
                                                 fallbackTexts.value_or(Translations()), onMissingKey);
  }

  // The loader's future; a loader that throws instead gives a failed future.
  Future<Translations> load(const Locale& locale) {
    try {
      return loader.load(locale);
    } catch (...) {
      Completer<Translations> failed;
      failed.completeError(std::current_exception());
      return failed.future();
    }
  }

  void finishInitialize(const Locale& chosen, const Future<Translations>& fallbackDone,
                        const Future<Translations>& ownDone, const Completer<void>& done) {
    const std::exception_ptr fallbackError = fallbackDone.error();
    const std::exception_ptr ownError = ownDone.error();
    if (fallbackError) {
      report("load " + fallback().toLanguageTag(), fallbackError);
    } else {
      // Must come before the calls to make below, which read fallbackTexts.
      fallbackTexts = fallbackDone.value();
    }
    // When the start language is the fallback, both futures are the same one and its error has
    // just been reported.
    if (ownError && chosen != fallback()) report("load " + chosen.toLanguageTag(), ownError);
    if (!ownError) {
      current = make(chosen, ownDone.value());
    } else if (!fallbackError) {
      // The start language's file is unusable: show the fallback language rather than its
      // texts under the start language's direction.
      current = make(fallback(), *fallbackTexts);
    } else {
      current = make(chosen, Translations());
    }
    // With ar as the start language and en as the fallback, a failed ar alone leaves en in use and
    // the start succeeds. If both fail, an empty set stays under ar and the future fails with ar's
    // error.
    initialized = !ownError || !fallbackError;
    if (initialized) {
      done.complete();
    } else {
      done.completeError(ownError);
    }
    changes.notifyListeners();
  }

  void switchTo(const Locale& target, std::uint64_t number, const Completer<void>& done) {
    if (number != generation) return cancel(done);
    // After a failed start, current names the start language but holds no texts, so the test of
    // initialized lets a switch to that same language try its load again.
    if (initialized && target == current->locale()) return done.complete();
    if (target == fallback() && fallbackTexts) return apply(target, *fallbackTexts, done);
    std::weak_ptr<State> weak = self;
    load(target).onComplete([weak, target, number, done](const Future<Translations>& loaded) {
      loaded.ignore();
      const auto s = weak.lock();
      if (!s) return;
      // Checked again because another setLocale may have run during the load: if ar took number 1
      // and de then took 2, ar's result arrives with 1 and is dropped. An error that comes too
      // late is dropped too, without a report.
      if (number != s->generation) return cancel(done);
      if (const std::exception_ptr error = loaded.error()) {
        s->report("load " + target.toLanguageTag(), error);
        return done.completeError(error);
      }
      // Makes up for a fallback that failed to load at the start. It is stored before apply
      // because make reads it there.
      if (target == s->fallback()) s->fallbackTexts = loaded.value();
      s->apply(target, loaded.value(), done);
    });
  }

  void apply(const Locale& target, const Translations& texts, const Completer<void>& done) {
    current = make(target, texts);
    initialized = true;
    // The new language is already in use here, so a store that throws is only reported and the
    // switch still succeeds.
    try {
      store.write(target.toString());
    } catch (...) {
      report("remember locale", std::current_exception());
    }
    done.complete();
    changes.notifyListeners();
  }

  static void cancel(const Completer<void>& done) {
    done.completeError(async::CancelledException("language switch overtaken by a later one"));
  }

  // Weak, since a shared_ptr to itself would keep the state alive for ever. The controller's
  // constructor fills it in once the owning shared_ptr exists.
  std::weak_ptr<State> self;
};

LocalizationController::LocalizationController(LocalizationSettings settings, TranslationLoader& loader,
                                               LocaleStore& store, Locale deviceLocale, MissingKeyHook onMissingKey,
                                               LocalizationErrorHook onError)
    : _state(std::make_shared<State>(std::move(settings), loader, store, std::move(deviceLocale),
                                     std::move(onMissingKey), std::move(onError))) {
  _state->self = _state;
  // Gives current() an answer before initialize. Unless a start locale is set, the store is read
  // here and again in initialize, so the error hook may already run during construction.
  _state->current = _state->make(_state->chooseStartLocale(), Translations());
}

LocalizationController::~LocalizationController() { _state->changes.dispose(); }

Locale LocalizationController::chooseStartLocale() const { return _state->chooseStartLocale(); }

Future<void> LocalizationController::initialize() {
  State& s = *_state;
  if (s.initializing) return *s.initializing;
  Completer<void> done;
  // Kept before the store and the loader are called, so a call to initialize from inside them or
  // the error hook gets this future and starts no second load.
  s.initializing = done.future();
  const Locale chosen = s.chooseStartLocale();
  s.current = s.make(chosen, Translations());
  const Future<Translations> fallbackLoad = s.load(s.fallback());
  // A start in the fallback language shares one future, so its texts are loaded once.
  const Future<Translations> ownLoad = chosen == s.fallback() ? fallbackLoad : s.load(chosen);
  std::weak_ptr<State> weak = _state;
  // The nesting waits for both loads, whichever ends first, and a failed fallback load does not
  // keep the start language's result from being used.
  fallbackLoad.onComplete([weak, ownLoad, chosen, done](const Future<Translations>& fallbackDone) {
    ownLoad.onComplete([weak, fallbackDone, chosen, done](const Future<Translations>& ownDone) {
      fallbackDone.ignore();
      ownDone.ignore();
      if (const auto s = weak.lock()) s->finishInitialize(chosen, fallbackDone, ownDone, done);
    });
  });
  return done.future();
}

Future<void> LocalizationController::setLocale(const Locale& wanted) {
  State& s = *_state;
  const Locale target = resolveSupportedLocale(wanted, s.settings.supportedLocales, s.fallback());
  // Taken before the wait for initialize, so of two calls made during the start only the later one
  // goes on to load. A request for the language already in use takes a number too, and so
  // overtakes a pending load.
  const std::uint64_t number = ++s.generation;
  Completer<void> done;
  std::weak_ptr<State> weak = _state;
  initialize().onComplete([weak, target, number, done](const Future<void>& init) {
    init.ignore();  // a failed start is the start-up's to report; the switch tries anyway
    if (const auto s = weak.lock()) s->switchTo(target, number, done);
  });
  return done.future();
}

std::shared_ptr<const Localizations> LocalizationController::current() const { return _state->current; }
// The reference belongs to the set now in use and lasts no longer than that set, so copy it to
// keep it across a switch.
const Locale& LocalizationController::locale() const { return _state->current->locale(); }
bool LocalizationController::isInitialized() const { return _state->initialized; }
const std::vector<Locale>& LocalizationController::supportedLocales() const { return _state->settings.supportedLocales; }
const Locale& LocalizationController::fallbackLocale() const { return _state->fallback(); }
async::ChangeNotifier& LocalizationController::changes() { return _state->changes; }

}  // namespace korvel::toolkit::l10n
