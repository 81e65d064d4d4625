/*
 * Drives the localization controller from the choice of a start language through loading,
 * switching and teardown, against real JSON files in a temporary folder. The fixture writes
 * English, Russian and Arabic files, make() builds a fresh controller over them, and the hooks
 * record missing keys, errors and notifications. Starting and switching return futures that may
 * still need the executor, so a test asks for one, settles it, and then reads the value, the store
 * and the records.
 */
#include "platform/toolkit/l10n/localization_controller.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/l10n/tests/l10n_loop_fixture.h"
#include "platform/toolkit/l10n/translation_load_exception.h"

namespace korvel::toolkit::l10n {
namespace {

using Kind = TranslationLoadException::Kind;

// Twelve supported languages, while the fixture writes files for three. Choosing a language needs
// no file; only loading does.
std::vector<Locale> appLocales() {
  std::vector<Locale> out;
  for (const char* code : {"en", "ru", "zh", "pt", "es", "de", "fr", "tr", "it", "id", "ur", "ar"}) {
    out.emplace_back(code);
  }
  return out;
}

class LocalizationControllerTest : public testing::L10nLoopTest {
 protected:
  // Only English has only_en, and Arabic has no months, so looking these up in another language
  // must go through the fallback.
  LocalizationControllerTest() {
    folder.write("en", R"({"hello": "Hello {name}", "only_en": "English", "months": {"one": "{count} month",
                           "other": "{count} months"}})");
    folder.write("ru", R"({"hello": "Привет, {name}", "months": {"one": "{count} месяц", "few": "{count} месяца",
                           "many": "{count} месяцев"}})");
    folder.write("ar", R"({"hello": "مرحبا {name}"})");
  }

  // Replaces the store and the controller on each call, so a reference returned by an earlier call
  // must not be used afterwards. The records are not cleared: a test that calls this in a loop
  // clears what it checks. `device` must parse, since the result is dereferenced unchecked.
  LocalizationController& make(std::string_view device, std::optional<std::string> remembered = std::nullopt,
                               std::optional<Locale> startLocale = std::nullopt) {
    store.emplace(std::move(remembered));
    LocalizationSettings settings{appLocales(), Locale("en"), std::move(startLocale)};
    controller.emplace(
        std::move(settings), loader, *store, *Locale::parse(device),
        [this](const MissingKey& m) { missing.push_back(m.key); },
        [this](const std::string& what, std::exception_ptr e) {
          // Rethrowing is how the kind is read out of an exception_ptr. An exception of another
          // type still leaves its text in `errors` but adds nothing to `errorKinds`, so the two
          // lists can differ in length.
          errors.push_back(what);
          try {
            std::rethrow_exception(e);
          } catch (const TranslationLoadException& t) {
            errorKinds.push_back(t.kind());
          } catch (...) {
          }
        });
    // Added once the controller exists, so `notified` counts only changes made after this point.
    listener = controller->changes().addScopedListener([this] { ++notified; });
    return *controller;
  }

  // Runs the executor until the future is done; the file reads of this loader are
  // synchronous, so only hand-offs on the executor remain.
  template <class F>
  void settle(const F& future) {
    executor.runUntilIdle();
    // A failed ASSERT returns from this helper only: the test is marked as failed, but its caller
    // goes on to the next line.
    ASSERT_TRUE(future.isReady());
  }

  AssetTranslationLoader loader{folder.path()};
  std::optional<MemoryLocaleStore> store;
  std::vector<std::string> missing;
  std::vector<std::string> errors;
  std::vector<Kind> errorKinds;
  int notified = 0;
  // Declared after the loader, the store and the records, so it is destroyed before them; its
  // hooks write into those records.
  std::optional<LocalizationController> controller;
  // The last member, so it goes before the controller whose changes it listens to.
  async::ListenerHandle listener;
};

TEST_F(LocalizationControllerTest, ChoosesTheStartLanguage) {
  struct Case {
    const char* device;
    std::optional<std::string> remembered;
    std::optional<Locale> startLocale;
    const char* expected;
  };
  // A start locale comes first, then the remembered choice, then the device, and the one taken is
  // matched against the supported list. A remembered choice without a match leads to the fallback
  // and not back to the device: ru_RU with ko gives en, not ru.
  const std::vector<Case> cases = {
      {"ru_RU", std::nullopt, std::nullopt, "ru"},     // supported device language
      {"ko_KR", std::nullopt, std::nullopt, "en"},     // unsupported: the fallback
      {"in_ID", std::nullopt, std::nullopt, "id"},     // deprecated device code
      {"ru_RU", "ar", std::nullopt, "ar"},             // the remembered choice wins
      {"ru_RU", "pt_BR", std::nullopt, "pt"},          // matched by language
      {"ru_RU", "ko", std::nullopt, "en"},             // remembered but unsupported: the fallback
      {"ru_RU", "not a locale", std::nullopt, "en"},
      {"ru_RU", "ar", Locale("de", "", "AT"), "de"},   // a start locale overrides both
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device + std::string(" / ") + c.remembered.value_or("-"));
    // Nothing is loaded here: the choice is made at once, and locale() reports it without
    // initialize() having run.
    EXPECT_EQ(make(c.device, c.remembered, c.startLocale).chooseStartLocale().toLanguageTag(), c.expected);
    EXPECT_EQ(controller->locale().toLanguageTag(), c.expected);
  }
}

TEST_F(LocalizationControllerTest, InitializeLoadsTheStartLanguageAndTheFallback) {
  LocalizationController& l10n = make("ru_RU");
  EXPECT_EQ(l10n.current()->tr("hello"), "hello");  // nothing loaded yet: keys
  // The lookup just made may have been recorded, so the list is emptied to leave only what follows
  // the start.
  missing.clear();
  const auto done = l10n.initialize();
  // A repeated call gives a future equal to the first, and the single notification below covers
  // both calls.
  EXPECT_EQ(l10n.initialize(), done);  // one start
  settle(done);
  done.value();
  EXPECT_TRUE(l10n.isInitialized());
  EXPECT_EQ(notified, 1);
  const auto texts = l10n.current();
  EXPECT_EQ(texts->locale(), Locale("ru"));
  EXPECT_EQ(texts->tr("hello", {{"name", "Ада"}}), "Привет, Ада");
  EXPECT_EQ(texts->tr("only_en"), "English");
  // 5 takes the "many" form, which the Russian file has, so months does not show up among the
  // missing keys below.
  EXPECT_EQ(texts->plural("months", 5), "5 месяцев");
  EXPECT_EQ(missing, std::vector<std::string>{"only_en"});
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(store->value(), std::nullopt);  // starting is no choice of the user's
}

TEST_F(LocalizationControllerTest, AnUnusableStartLanguageFileGivesTheFallbackLanguage) {
  struct Case {
    const char* name;
    std::optional<std::string> arabic;  // null: no file
    Kind kind;
  };
  // The truncated row lacks only its closing brace. In the utf-8 row the lead byte \xc3 needs a
  // continuation byte, and \x28 is not one. The list is valid JSON, so it gets a kind of its own.
  const std::vector<Case> cases = {
      {"missing", std::nullopt, Kind::missingFile},
      {"not json", "<html>", Kind::notJson},
      {"truncated", R"({"hello": "x")", Kind::notJson},
      {"invalid utf-8", "{\"hello\": \"\xc3\x28\"}", Kind::notJson},
      {"a list", R"(["hello"])", Kind::notObject},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The constructor wrote a good ar.json and the previous row may have left a broken one, so the
    // file is removed first; the "missing" row depends on this.
    std::filesystem::remove(folder.path() / "ar.json");
    if (c.arabic) folder.write("ar", *c.arabic);
    errors.clear();
    errorKinds.clear();
    LocalizationController& l10n = make("ar_SA");
    const auto done = l10n.initialize();
    settle(done);
    // The start succeeds because English loaded; the Arabic failure shows only through the error
    // hook.
    EXPECT_FALSE(done.hasError());
    EXPECT_EQ(l10n.locale(), Locale("en"));
    EXPECT_EQ(l10n.current()->textDirection(), TextDirection::ltr);
    EXPECT_EQ(l10n.current()->tr("hello", {{"name", "A"}}), "Hello A");
    EXPECT_EQ(errors, std::vector<std::string>{"load ar"});
    EXPECT_EQ(errorKinds, std::vector<Kind>{c.kind});
  }
}

TEST_F(LocalizationControllerTest, WrongTypedEntriesCostOnlyThemselves) {
  // 42 is valid JSON but no text, so hello is dropped alone. The file still counts as usable and
  // the language stays Arabic.
  folder.write("ar", R"({"hello": 42, "only_en": "عربي"})");
  LocalizationController& l10n = make("ar");
  settle(l10n.initialize());
  EXPECT_EQ(l10n.locale(), Locale("ar"));
  EXPECT_EQ(l10n.current()->tr("hello", {{"name", "A"}}), "Hello A");  // per key from English
  EXPECT_EQ(l10n.current()->tr("only_en"), "عربي");
}

TEST_F(LocalizationControllerTest, NoUsableFileAtAllFailsTheStartButKeysStillShow) {
  // Overwrites the fixture's good English file. For en_GB the start language and the fallback are
  // both English, so this one file leaves nothing to show, and one error is recorded, not two.
  folder.write("en", "not json either");
  LocalizationController& l10n = make("en_GB");
  const auto done = l10n.initialize();
  settle(done);
  EXPECT_THROW(done.value(), TranslationLoadException);
  EXPECT_FALSE(l10n.isInitialized());
  EXPECT_EQ(l10n.current()->tr("hello"), "hello");
  EXPECT_EQ(l10n.current()->plural("months", 2), "months");
  EXPECT_EQ(errors, std::vector<std::string>{"load en"});
}

TEST_F(LocalizationControllerTest, SetLocaleSwitchesRemembersAndNotifies) {
  LocalizationController& l10n = make("en_US");
  settle(l10n.initialize());
  notified = 0;

  // ar-EG is matched to the supported ar first, and the matched tag is what gets stored, not the
  // one asked for.
  const auto toArabic = l10n.setLocale(*Locale::parse("ar-EG"));
  settle(toArabic);
  toArabic.value();
  EXPECT_EQ(l10n.locale(), Locale("ar"));
  EXPECT_EQ(l10n.current()->textDirection(), TextDirection::rtl);
  EXPECT_EQ(l10n.current()->tr("hello", {{"name", "A"}}), "مرحبا A");
  EXPECT_EQ(store->value(), "ar");
  EXPECT_EQ(notified, 1);

  // The language in use again: nothing happens.
  store->write("untouched");
  // The marker just written would be lost if the switch stored its choice again, so it tells a
  // true no-op from a repeated write of the same value.
  const auto again = l10n.setLocale(Locale("ar"));
  settle(again);
  again.value();
  EXPECT_EQ(store->value(), "untouched");
  EXPECT_EQ(notified, 1);

  // An unsupported language: the fallback, from the texts already loaded.
  const auto korean = l10n.setLocale(Locale("ko"));
  settle(korean);
  EXPECT_EQ(l10n.locale(), Locale("en"));
  // The resolved en is remembered, not the ko that was asked for.
  EXPECT_EQ(store->value(), "en");
  EXPECT_EQ(notified, 2);
}

TEST_F(LocalizationControllerTest, AFailedSwitchKeepsTheLanguageInUse) {
  folder.write("de", "[1, 2]");
  LocalizationController& l10n = make("ru");
  settle(l10n.initialize());
  notified = 0;
  // The file is loaded before anything changes, so a failure reaches the future and the error hook
  // but leaves the locale, the store and the listeners alone. Unlike at the start, the fallback
  // language does not step in.
  const auto toGerman = l10n.setLocale(Locale("de"));
  settle(toGerman);
  EXPECT_THROW(toGerman.value(), TranslationLoadException);
  EXPECT_EQ(l10n.locale(), Locale("ru"));
  EXPECT_EQ(store->value(), std::nullopt);
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(errors, std::vector<std::string>{"load de"});
}

TEST_F(LocalizationControllerTest, ALaterSwitchOvertakesAnEarlierOne) {
  LocalizationController& l10n = make("en");
  // Both asked before initialize() has finished: the switch waits for it, then the
  // later request wins.
  const auto toArabic = l10n.setLocale(Locale("ar"));
  const auto toRussian = l10n.setLocale(Locale("ru"));
  executor.runUntilIdle();
  ASSERT_TRUE(toArabic.isReady() && toRussian.isReady());
  // The overtaken request ends with an exception instead of staying pending, so whoever waits on
  // it is released.
  EXPECT_THROW(toArabic.value(), async::CancelledException);
  toRussian.value();
  EXPECT_EQ(l10n.locale(), Locale("ru"));
  EXPECT_EQ(store->value(), "ru");
  // Being overtaken is an expected outcome and must not reach the unhandled-error handler.
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(LocalizationControllerTest, PendingWorkIsDroppedWhenTheControllerGoes) {
  LocalizationController& l10n = make("ru");
  const auto done = l10n.initialize();
  // The start is still pending at this point. From here on `l10n` refers to a destroyed object and
  // only the future may be used; its promise is broken, so a waiter gets an exception instead of
  // waiting forever.
  controller.reset();
  executor.runUntilIdle();
  ASSERT_TRUE(done.isReady());
  EXPECT_THROW(done.value(), async::BrokenPromiseException);
}

}  // namespace
}  // namespace korvel::toolkit::l10n
